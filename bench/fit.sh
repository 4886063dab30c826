#!/usr/bin/env bash
# Measures orbpos-fit on a year of Jupiter's daily rows (DE431 through the
# Swiss Ephemeris files, as the yearly sets are made): the wall, user and
# system time and the brk calls of one fit (strace), then the peak memory
# of the same table padded with 50 MB of blank lines (GNU time).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in strace /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench/fit.sh needs $tool" >&2; exit 1; }
done
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORBPOS_TESTS=ON -DORBPOS_ACCURACY=OFF >/dev/null
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)" --target orbpos-fit orbpos_reference_table >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/tests/orbpos_reference_table jupiter 2461010.5 2461436.5 1 >"$work/jupiter.txt"
/usr/bin/time -o "$work/time" -f "fit of 427 rows: %e s wall, %U s user, %S s system, %M KiB peak" \
    build-bench/orbpos-fit "$work/jupiter.txt" >/dev/null
cat "$work/time"
strace -c -e trace=brk build-bench/orbpos-fit "$work/jupiter.txt" 2>&1 >/dev/null |
    awk '$NF == "brk" { print "brk calls: " $(NF - 1) }'
head -c 52428800 /dev/zero | tr '\0' '\n' >"$work/padded.txt"
cat "$work/jupiter.txt" >>"$work/padded.txt"
/usr/bin/time -o "$work/time" -f "the same rows after 50 MB of blank lines: %e s wall, %M KiB peak" \
    build-bench/orbpos-fit "$work/padded.txt" >/dev/null
cat "$work/time"
