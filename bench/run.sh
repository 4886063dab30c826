#!/usr/bin/env bash
# Measures a whole run of orbpos against starting a program that does
# nothing: the median wall time of `orbpos mars <date>` over that of
# /bin/true (hyperfine, side by side in one run, in the caller's environment
# as a user's run would be), then the instructions of one typical run and of
# the slowest Kepler case (bench/instructions.sh, with callgrind), then
# orbpos-table against its peers and a shell loop (bench/table.sh), and
# orbpos-sky against its peers (bench/sky.sh).
#   RUNS  runs of each command for hyperfine (default 1000, at least 200)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-1000}
for tool in hyperfine valgrind callgrind_annotate; do
    command -v "$tool" >/dev/null || { echo "bench/run.sh needs $tool (Debian package $tool)" >&2; exit 1; }
done
# The counted programs are built with the tests' targets (not run here).
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORBPOS_TESTS=ON -DORBPOS_ACCURACY=OFF >/dev/null
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)" \
    --target orbpos orbpos-table orbpos-sky orbpos_counted orbpos_counted_table >/dev/null
orbpos="$PWD/build-bench/orbpos"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$work"
export ASTRPATH="$OLDPWD/elements"
hyperfine -N --warmup 100 --runs "$runs" --export-json "$work/times.json" \
    "$orbpos mars 2026 12 20" "/bin/true" >"$work/hyperfine.log" 2>&1
ratio=$(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print("%.3f %.3f %.3f" % (r[0]["median"] * 1e3, r[1]["median"] * 1e3, r[0]["median"] / r[1]["median"]))
' "$work/times.json")
read -r orbpos_ms true_ms wall_ratio <<< "$ratio"

echo "median wall time: orbpos $orbpos_ms ms, /bin/true $true_ms ms, ratio $wall_ratio (target <= 1.0)"
cd "$OLDPWD"
bash bench/instructions.sh "$PWD/build-bench/tests/orbpos_counted" "$PWD/elements"
bash bench/table.sh build-bench
bash bench/sky.sh build-bench
