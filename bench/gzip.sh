#!/usr/bin/env bash
# The gzip-compressed catalogue read side by side, best of three wall times:
# `gzip -dc FILE > /dev/null`, against orbpos-sky -c reading the same file
# compressed and plain (two-body, -k; no row kept, -m -100, so that the
# reading thread's inflation bounds the run) on all cores, built once with
# zlib's inflate and once with ISA-L's (ORBPOS_ISAL_SHARED where ISA-L has
# no static library).
#   LINES  catalogue lines (default 1400000)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${LINES:-1400000}
cores=$(nproc 2>/dev/null || echo 2)
date_utc=2026-12-20

cmake -S . -B build-bench-zlib -DCMAKE_BUILD_TYPE=Release -DORBPOS_TESTS=OFF -DORBPOS_WITH_ISAL=OFF >/dev/null
cmake -S . -B build-bench-isal -DCMAKE_BUILD_TYPE=Release -DORBPOS_TESTS=OFF -DORBPOS_ISAL_SHARED=ON \
    >build-bench-isal.log
if ! grep -q 'gzip input: ISA-L' build-bench-isal.log; then
    echo "ISA-L is not installed (Debian: libisal-dev): nothing to compare" >&2
    exit 1
fi
rm -f build-bench-isal.log
for tree in build-bench-zlib build-bench-isal; do
    cmake --build "$tree" -j "$cores" --target orbpos-sky >/dev/null
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 bench/make_catalogue.py "$work/MPCORB.DAT" "$lines" 1
gzip -k -6 "$work/MPCORB.DAT"
printf 'catalogue: %s lines, %s bytes, compressed (gzip -6) %s bytes; %s cores; load average %s\n' \
    "$lines" "$(stat -c %s "$work/MPCORB.DAT")" "$(stat -c %s "$work/MPCORB.DAT.gz")" "$cores" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"

# The best of three wall times of a command, seconds.
best() {
    local best_s=999999
    for _ in 1 2 3; do
        /usr/bin/time -f '%e' -o "$work/time" "$@" >/dev/null 2>"$work/err" || true
        best_s=$(python3 -c "print(min($best_s, $(tail -n 1 "$work/time")))")
    done
    echo "$best_s"
}

gzip_s=$(best gzip -dc "$work/MPCORB.DAT.gz")
printf 'gzip -dc > /dev/null: %s s\n' "$gzip_s"
for inflater in zlib isal; do
    sky="build-bench-$inflater/orbpos-sky"
    plain_s=$(best "$sky" -k -j "$cores" -m -100 -c "$work/MPCORB.DAT" "$date_utc")
    gz_s=$(best "$sky" -k -j "$cores" -m -100 -c "$work/MPCORB.DAT.gz" "$date_utc")
    printf 'orbpos-sky -c built with %s: plain %s s, gzip %s s (%s of gzip -dc)\n' "$inflater" \
        "$plain_s" "$gz_s" "$(python3 -c "print('%.2f' % ($gz_s / $gzip_s))")"
done
