#!/usr/bin/env bash
# Makes elements/YEAR/ for 2000 to 2050 (or the years given): the nine
# bodies of elements/, each fitted by orbpos-fit -b to the shipped planetary
# kernel (JPL DE431) over its year with a month's margin on each side, one
# row a day.  Then, where the build has the DE431 checks
# (-DORBPOS_DE431_CHECKS=ON), measures every file between the rows against
# DE431 itself and writes the figures to tests/fit/yearly_measured.txt,
# which the tests hold the files to.
#   scripts/make_yearly_elements.sh [BUILD_DIR [FIRST_YEAR LAST_YEAR]]   (default build, 2000 2050)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
first_year=${2:-2000}
last_year=${3:-2050}
kernel=kernel/de431-1850-2150.bsp
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$build" -j "$jobs" --target orbpos-fit >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One fit: fit_one YEAR BODY.  The fits are independent and run side by
# side, one a processor.  The epoch is the middle of the span, where the fit
# is best conditioned.
fit_one() {
    set -euo pipefail
    local year=$1 body=$2 upper what
    upper=$(echo "$body" | tr a-z A-Z)
    case $body in
    jupiter | saturn | uranus | neptune | pluto) what="$upper (the barycentre of its system)" ;;
    emb) what="EMB (the Earth-Moon barycentre)" ;;
    *) what=$upper ;;
    esac
    # Over a slow orbit's short arc the cubic can wander off along its flat
    # valley to an eccentricity outside [0, 1) at the span's end (Jupiter
    # in 2017 from the middle of the span): the fit is then made again
    # from an epoch a month either side of the middle.
    for epoch in "" "$year-06-01" "$year-08-01"; do
        if "$build/orbpos-fit" -o "$work/$year-$upper.KPL" ${epoch:+-e "$epoch"} \
            -c "$what, $year: JPL DE431, one row a day, ICRF equator turned by 84381.448\"" \
            -K "$kernel" -b "$body" "$((year - 1))-12-01" "$((year + 1))-01-31" 2>"$work/$year-$body.err"; then
            return 0
        fi
    done
    cat "$work/$year-$body.err" >&2
    return 1
}
export -f fit_one
export build work kernel
for year in $(seq "$first_year" "$last_year"); do
    for body in mercury venus emb mars jupiter saturn uranus neptune pluto; do
        echo "$year $body"
    done
done | xargs -P "$jobs" -n 2 bash -c 'fit_one "$@"' fit_one
for year in $(seq "$first_year" "$last_year"); do
    mkdir -p "elements/$year"
    for body in MERCURY VENUS EMB MARS JUPITER SATURN URANUS NEPTUNE PLUTO; do
        mv "$work/$year-$body.KPL" "elements/$year/$body.KPL"
    done
done
echo "elements/$first_year to elements/$last_year: nine files each"
if cmake --build "$build" -j "$jobs" --target orbpos_yearly_check >/dev/null 2>&1; then
    "$build/tests/orbpos_yearly_check" elements --measure >tests/fit/yearly_measured.txt
    echo "tests/fit/yearly_measured.txt: the figures between the rows"
else
    echo "tests/fit/yearly_measured.txt left as it is: $build has no DE431 checks" >&2
fi
