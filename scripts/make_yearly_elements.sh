#!/usr/bin/env bash
# Makes elements/YEAR/ for 2025 to 2035: the nine bodies of elements/, each
# fitted by orbpos-fit to the JPL DE431 ephemeris (through the Swiss
# Ephemeris files) over its year with a month's margin on each side, one row
# a day; then measures every file between the rows and writes the figures to
# tests/fit/yearly_measured.txt, which the tests hold the files to.
#   scripts/make_yearly_elements.sh [BUILD_DIR]   (default build, configured with the tests and -DORBPOS_DE431_CHECKS=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" \
    --target orbpos-fit orbpos_reference_table orbpos_yearly_check >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jd() { # Julian Day of 0h on a Gregorian date: jd YEAR MONTH DAY
    python3 -c "
y, m, d = $1, $2, $3
a = (14 - m) // 12; y2 = y + 4800 - a; m2 = m + 12 * a - 3
print(d + (153 * m2 + 2) // 5 + 365 * y2 + y2 // 4 - y2 // 100 + y2 // 400 - 32045 - 0.5)"
}
# One fit: fit_one YEAR BODY.  The 99 fits are independent and run side by
# side, one a processor.
fit_one() {
    set -euo pipefail
    local year=$1 body=$2 start end upper what
    start=$(jd $((year - 1)) 12 1)
    end=$(jd $((year + 1)) 1 31)
    upper=$(echo "$body" | tr a-z A-Z)
    case $body in
    jupiter | saturn | uranus | neptune | pluto) what="$upper (the barycentre of its system)" ;;
    emb) what="EMB (the Earth-Moon barycentre)" ;;
    *) what=$upper ;;
    esac
    "$build/tests/orbpos_reference_table" "$body" "$start" "$end" 1 >"$work/$year-$body.txt"
    "$build/orbpos-fit" -o "$work/$year-$body.fit" \
        -c "$what, $year: JPL DE431 (Swiss Ephemeris files), one row a day, ICRF equator turned by 84381.448\"" \
        "$work/$year-$body.txt"
    sed "s|$work/$year-$body.txt|a DE431 table of $body|" "$work/$year-$body.fit" >"$work/$year-$upper.KPL"
}
export -f jd fit_one
export build work
for year in $(seq 2025 2035); do
    for body in mercury venus emb mars jupiter saturn uranus neptune pluto; do
        echo "$year $body"
    done
done | xargs -P "$(nproc 2>/dev/null || echo 2)" -n 2 bash -c 'fit_one "$@"' fit_one
for year in $(seq 2025 2035); do
    mkdir -p "elements/$year"
    for body in MERCURY VENUS EMB MARS JUPITER SATURN URANUS NEPTUNE PLUTO; do
        mv "$work/$year-$body.KPL" "elements/$year/$body.KPL"
    done
    echo "elements/$year: nine files"
done
"$build/tests/orbpos_yearly_check" elements --measure >tests/fit/yearly_measured.txt
echo "tests/fit/yearly_measured.txt: the figures between the rows"
