#!/usr/bin/env bash
# orbpos-table side by side with the peers a user would pick for the same
# job, and with a shell loop of orbpos runs, in one run on one machine:
#   1. the peers' positions checked against orbpos-table's (compare_peers.py);
#   2. hyperfine: 1000 positions of the same orbit, whole process each:
#      orbpos-table, PyEphem's EllipticalBody loop, Skyfield's vectorised
#      Kepler orbit, and 1000 orbpos runs from a shell loop;
#   3. 10 million rows of MARS.KPL to /dev/null, rows per second;
#   4. callgrind over 100000 rows: the share of the computation, the
#      formatting and the writing.
#   bench/table.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
table="$build/orbpos-table"
orbpos="$build/orbpos"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python=/usr/bin/python3 # Debian's, with python3-ephem and python3-skyfield

# Mars's elements at J2000.0 held fixed, with the mean motion of the
# Gaussian constant: the orbit that tests/table/peers.py gives the peers.
"$python" tests/table/peers.py kpl >"$work/FIXED.KPL"
export ASTRPATH="$work"

echo "== the peers compute the same positions"
"$python" tests/table/compare_peers.py "$table" 1000

echo "== 1000 positions, whole process (hyperfine, median)"
seq 0 999 | awk '{ printf "%.1f\n", 2451545 + $1 }' >"$work/dates"
cat >"$work/loop.sh" <<LOOP
while read -r jd; do "$orbpos" fixed "\$jd"E; done <"$work/dates" >/dev/null
LOOP
hyperfine -N --warmup 3 --runs "${TABLE_RUNS:-20}" --export-json "$work/times.json" \
    "$table fixed 2451545 2452544 1" \
    "$python tests/table/peers.py ephem 2451545 1000 1" \
    "$python tests/table/peers.py skyfield 2451545 1000 1" \
    "bash $work/loop.sh" >"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log"; exit 1; }
"$python" - "$work/times.json" <<'REPORT'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
names = ["orbpos-table", "PyEphem loop", "Skyfield vectorised", "1000 orbpos runs"]
ours = results[0]["median"]
for name, result in zip(names, results):
    print("%-20s %9.2f ms   orbpos-table takes %6.4f of it" % (name, result["median"] * 1e3, ours / result["median"]))
ok = all(ours <= r["median"] / 10 for r in results[1:3]) and ours <= results[3]["median"] / 100
print("targets (at most 1/10 of each peer, 1/100 of the loop):", "met" if ok else "NOT MET")
sys.exit(0 if ok else 1)
REPORT

echo "== 10 million rows of MARS.KPL to /dev/null"
export ASTRPATH="$PWD/elements"
start=$(date +%s.%N)
"$table" mars 0 9999999 1 >/dev/null
end=$(date +%s.%N)
"$python" -c "import sys; s = float(sys.argv[2]) - float(sys.argv[1]); print('%.2f s, %.0f rows per second' % (s, 1e7 / s))" "$start" "$end"

echo "== where the time goes (callgrind, 100000 rows, inclusive instruction counts)"
valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$build/tests/orbpos_counted_table" mars 0 99999 1 \
    >/dev/null 2>"$work/cg.log"
callgrind_annotate --inclusive=yes "$work/cg.out" 2>/dev/null >"$work/cg.txt"
"$python" - "$work/cg.txt" <<'SHARES'
import re, sys
counts = {}
for line in open(sys.argv[1]):
    m = re.match(r"\s*([\d,]+) .*?\b(PROGRAM TOTALS|orbpos::\w+)", line)
    if m and m.group(2) not in counts:
        counts[m.group(2)] = int(m.group(1).replace(",", ""))
rows = 100000
total = counts["PROGRAM TOTALS"]
computing = counts.get("orbpos::compute_position", 0)
writing = counts.get("orbpos::table_flush", 0)
formatting = counts.get("orbpos::table_add_row", 0) - writing
for name, count in (("all", total), ("computation", computing), ("formatting", formatting),
                    ("writing", writing), ("the rest", total - computing - formatting - writing)):
    print("%-12s %6d instructions per row  %5.1f%%" % (name, count // rows, 100.0 * count / total))
print("formatting costs %s the computation" % ("no more than" if formatting <= computing else "MORE than"))
SHARES
