#!/usr/bin/env bash
# Whether two builds of orbpos-sky write the same bytes: the rows, the
# messages and the exit status of the catalogue mode (two-body and with
# the queries and row forms that change the rows) at -j 1 and -j 8, and of
# the span mode, over the synthetic catalogue, the tests' published lines
# and the fuzzers' seed catalogues.
#   compare_rows.sh OLD_ORBPOS_SKY NEW_ORBPOS_SKY
#   LINES  synthetic catalogue lines (default 1400000)
# Prints one line a case and "N passed, N failed"; exits 1 on any difference.
set -euo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "$1")
new=$(realpath "$2")
lines=${LINES:-1400000}
# Both read the project's kernel, wherever they stand.
export ORBPOS_KERNEL="$PWD/kernel/de431-1850-2150.bsp"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 bench/make_catalogue.py "$work/synthetic.txt" "$lines" 1
# The published lines the tests read, and the fuzzers' seeds: comets, open
# orbits, headers and refused lines among them.
/usr/bin/python3 - tests/support/mpc_lines.hpp "$work/published.txt" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
lines = []
for body in re.findall(r'=\s*((?:"(?:[^"\\]|\\.)*"\s*)+);', text):
    lines.append("".join(re.findall(r'"((?:[^"\\]|\\.)*)"', body)))
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
EOF
cat tests/survey/corpus_catalogue/* tests/catalogue/corpus_mpc_line/* >"$work/seeds.txt"
cat "$work/published.txt" "$work/seeds.txt" >"$work/mixed.txt"

passed=0
failed=0
# Runs both builds with the same arguments; compares output, messages, status.
same() {
    local name=$1
    shift
    local status_old=0 status_new=0
    "$old" "$@" >"$work/old.out" 2>"$work/old.err" || status_old=$?
    "$new" "$@" >"$work/new.out" 2>"$work/new.err" || status_new=$?
    if cmp -s "$work/old.out" "$work/new.out" && cmp -s "$work/old.err" "$work/new.err" &&
        [ "$status_old" = "$status_new" ]; then
        passed=$((passed + 1))
        printf 'same: %s (%s rows, %s bytes, status %s)\n' "$name" \
            "$(wc -l <"$work/new.out")" "$(stat -c %s "$work/new.out")" "$status_new"
    else
        failed=$((failed + 1))
        printf 'DIFFERENT: %s\n' "$name"
        cmp "$work/old.out" "$work/new.out" | head -n 3 || true
        diff "$work/old.err" "$work/new.err" | head -n 6 || true
        echo "status $status_old vs $status_new"
    fi
}

date=2026-12-20
for catalogue in synthetic published seeds mixed; do
    for threads in 1 8; do
        file="$work/$catalogue.txt"
        same "$catalogue -k -j $threads" -k -j "$threads" -c "$file" "$date"
        same "$catalogue -k -j $threads -a -x" -k -a -x -j "$threads" -c "$file" "$date"
        same "$catalogue -k -j $threads -I -T TT" -k -I -T TT -j "$threads" -c "$file" "$date"
        same "$catalogue -k -j $threads -s G96 -H -R 1013,10" -k -s G96 -H -R 1013,10 \
            -j "$threads" -c "$file" "$date"
        same "$catalogue -k -j $threads -m 19 -l 60 -r 120,10,40" -k -m 19 -l 60 -r 120,10,40 \
            -j "$threads" -c "$file" "$date"
    done
done
# Dates far from the epoch: other branches of the Kepler solution and the
# stale elements' warning.
same "synthetic -k far date" -k -j 1 -c "$work/synthetic.txt" 2031-07-04T03:17:29
same "mixed -k 1950 TT" -k -j 1 -T TT -c "$work/mixed.txt" 1950-01-01
# The perturbed places are written by the same rows.
same "mixed perturbed -j 8" -j 8 -c "$work/mixed.txt" "$date"
# The span mode's rows share the row writer.
export ASTRPATH="$PWD/elements/2026"
same "span mars" mars 2026-01-01 2026-12-31 0.01
same "span mars -a -s 568 -x" -a -s 568 -x mars 2026-01-01 2026-12-31 0.01
same "span venus -I -T TT" -I -T TT venus 2026-01-01 2026-12-31 0.01
same "span moon -s -70.7,-29.25,2400 -H" -s -70.7,-29.25,2400 -H -b moon 2026-01-01 2026-03-01 0.001
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
