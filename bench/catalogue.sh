#!/usr/bin/env bash
# orbpos-sky's catalogue mode, two-body (-k, as the peers compute), side by
# side in one run:
#   1. per body on one thread: the whole process with -j 1 on the synthetic
#      catalogue, against PyEphem's compute() loop and Skyfield's
#      heliocentric KeplerOrbit loop over the same bodies
#      (bench/catalogue_peers.py), and against a vectorised numpy script
#      that computes and writes every body's row too
#      (bench/catalogue_numpy.py), both pinned to one core;
#   2. the whole catalogue at one date on 1, 2 and all cores, plain and
#      gzip-compressed, against `gzip -dc FILE > /dev/null`, with the peak
#      resident memory;
#   3. where one thread's time goes (perf, where it is installed):
#      decompression, reading and parsing, computation, output.
#   LINES  catalogue lines (default 1400000); PEERS  bodies for PyEphem
#   (default 100000; Skyfield takes 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${LINES:-1400000}
peers=${PEERS:-100000}
cores=$(nproc 2>/dev/null || echo 2)
date_utc=2026-12-20
date_jd=2461394.5

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORBPOS_TESTS=OFF >/dev/null
cmake --build build-bench -j "$cores" --target orbpos-sky >/dev/null
sky="$PWD/build-bench/orbpos-sky"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "making the synthetic catalogue: $lines lines"
/usr/bin/python3 bench/make_catalogue.py "$work/MPCORB.DAT" "$lines" 1
gzip -k -6 "$work/MPCORB.DAT"
printf 'catalogue: %s bytes, compressed %s bytes; %s cores; load average %s\n' \
    "$(stat -c %s "$work/MPCORB.DAT")" "$(stat -c %s "$work/MPCORB.DAT.gz")" "$cores" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"

# The best of three wall times of a command, seconds; its peak RSS, KiB.
best() {
    local best_s=999999 rss=0
    for _ in 1 2 3; do
        /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || true
        read -r s kib < <(tail -n 1 "$work/time")
        best_s=$(python3 -c "print(min($best_s, $s))")
        rss=$kib
    done
    echo "$best_s $rss"
}

echo
echo "== per body, one thread"
# The issue's measure: each body read, placed and its magnitude found, with
# no row kept (-m -100), so no row formatted; and the same with every row
# formatted and written.
read -r quiet_one_s _ < <(best "$sky" -k -j 1 -m -100 -c "$work/MPCORB.DAT" "$date_utc")
read -r one_s one_kib < <(best "$sky" -k -j 1 -c "$work/MPCORB.DAT" "$date_utc")
quiet_body_us=$(python3 -c "print('%.3f' % ($quiet_one_s / $lines * 1e6))")
per_body_us=$(python3 -c "print('%.3f' % ($one_s / $lines * 1e6))")
peer_out=$(/usr/bin/python3 bench/catalogue_peers.py "$work/MPCORB.DAT" "$peers" 2000 "$date_jd")
pyephem_us=$(awk '/^pyephem/ {print $2}' <<<"$peer_out")
skyfield_us=$(awk '/^skyfield/ {print $2}' <<<"$peer_out")
printf 'orbpos-sky -j 1 -m -100 (read, place, magnitude): %s s for %s bodies, %s us a body\n' \
    "$quiet_one_s" "$lines" "$quiet_body_us"
printf 'orbpos-sky -j 1 (every row written too): %s s, %s us a body (whole process, %s KiB peak)\n' \
    "$one_s" "$per_body_us" "$one_kib"
printf 'PyEphem compute() loop: %s us a body; orbpos-sky is %s of it (target <= 0.25), %s with the rows\n' \
    "$pyephem_us" "$(python3 -c "print('%.3f' % ($quiet_body_us / $pyephem_us))")" \
    "$(python3 -c "print('%.3f' % ($per_body_us / $pyephem_us))")"
printf "Skyfield's heliocentric KeplerOrbit: %s us a body; orbpos-sky is %s of it (target <= 0.01), %s with the rows\n" \
    "$skyfield_us" "$(python3 -c "print('%.5f' % ($quiet_body_us / $skyfield_us))")" \
    "$(python3 -c "print('%.5f' % ($per_body_us / $skyfield_us))")"

# The numpy script and orbpos-sky -k -j 1, whole processes with every row
# written, pinned to the same core (the last this shell may use: the first
# takes most interrupts) and run by turns, five times each, so that both see
# the same load; the best of each.  OpenBLAS's core-type override slows
# numpy and serves nothing here: unset for the script alone.
core=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')
numpy_s=999999
pinned_s=999999
for _ in 1 2 3 4 5; do
    /usr/bin/time -f '%e %M' -o "$work/time" env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE \
        taskset -c "$core" /usr/bin/python3 bench/catalogue_numpy.py "$work/MPCORB.DAT" \
        "$date_jd" >/dev/null
    read -r s numpy_kib <"$work/time"
    numpy_s=$(python3 -c "print(min($numpy_s, $s))")
    /usr/bin/time -f '%e' -o "$work/time" taskset -c "$core" "$sky" -k -j 1 \
        -c "$work/MPCORB.DAT" "$date_utc" >/dev/null 2>&1
    pinned_s=$(python3 -c "print(min($pinned_s, $(cat "$work/time")))")
done
printf 'numpy script (bench/catalogue_numpy.py), core %s: %s s, %s us a body (%s KiB peak)\n' \
    "$core" "$numpy_s" "$(python3 -c "print('%.3f' % ($numpy_s / $lines * 1e6))")" "$numpy_kib"
printf 'orbpos-sky -k -j 1 on the same core, by turns: %s s, %s us a body: %s of the numpy script (target <= 0.5)\n' \
    "$pinned_s" "$(python3 -c "print('%.3f' % ($pinned_s / $lines * 1e6))")" \
    "$(python3 -c "print('%.2f' % ($pinned_s / $numpy_s))")"

echo
echo "== the whole catalogue at one date"
read -r gzip_s _ < <(best gzip -dc "$work/MPCORB.DAT.gz")
printf 'gzip -dc > /dev/null: %s s\n' "$gzip_s"
for threads in 1 2 "$cores"; do
    read -r plain_s plain_kib < <(best "$sky" -k -j "$threads" -c "$work/MPCORB.DAT" "$date_utc")
    read -r gz_s gz_kib < <(best "$sky" -k -j "$threads" -c "$work/MPCORB.DAT.gz" "$date_utc")
    printf -- '-j %s: plain %s s (%s KiB peak), gzip %s s (%s KiB peak, %s of gzip -dc)\n' \
        "$threads" "$plain_s" "$plain_kib" "$gz_s" "$gz_kib" \
        "$(python3 -c "print('%.2f' % ($gz_s / $gzip_s))")"
done
read -r quiet_s _ < <(best "$sky" -k -j "$cores" -m -100 -c "$work/MPCORB.DAT" "$date_utc")
printf -- '-j %s with no row kept (-m -100: no formatting, no output): %s s\n' "$cores" "$quiet_s"

echo
echo "== where one thread's time goes"
if command -v perf >/dev/null; then
    for file in MPCORB.DAT MPCORB.DAT.gz; do
        perf record -q -o "$work/perf.data" "$sky" -k -j 1 -c "$work/$file" "$date_utc" \
            >/dev/null 2>&1
        perf report -i "$work/perf.data" --stdio --no-children --sort symbol 2>/dev/null |
            python3 -c '
import re, sys
groups = {"decompression": ("inflate", "adler", "crc32", "read_source"),
          "reading and parsing": ("from_chars", "mpc_line_kind", "read_minor_planet", "read_comet",
                                  "parse_finite", "julian_day", "memchr", "read_chunk", "memmove",
                                  "read_fixed_column", "read_column_decimal", "next_line",
                                  "memcpy", "read_mpc_orbit", "shifted_columns", "strchr",
                                  "copy_to_iter", "filemap", "fread", "mark_header", "field"),
          "output": ("to_chars", "format_sky_row", "format_sky_place", "put_shortest",
                     "put_laid_out", "dragonbox", "handle_special", "write", "put_designation")}
share = dict.fromkeys(list(groups) + ["computation"], 0.0)
for line in sys.stdin:
    m = re.match(r"\s+([0-9.]+)%\s+\[\.\]\s+(.*)", line) or re.match(r"\s+([0-9.]+)%\s+\[k\]\s+(.*)", line)
    if not m:
        continue
    value, symbol = float(m.group(1)), m.group(2)
    for group, names in groups.items():
        if any(name in symbol for name in names):
            share[group] += value
            break
    else:
        share["computation"] += value
print(sys.argv[1] + ": " + ", ".join("%s %.0f%%" % (g, v) for g, v in share.items()))
' "$file"
    done
else
    echo "perf is not installed: no profile"
fi
