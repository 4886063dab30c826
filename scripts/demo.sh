#!/usr/bin/env bash
# Builds the six commands (Release, -O2) and prints where Mars stands today,
# in both output forms, for the next five days, and where to look for it
# tonight, with the shipped element files found through ASTRPATH: the set
# fitted for this year, elements/YEAR (2000 to 2050), or outside those years
# the approximate elements of elements/ (1800-2050).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DORBPOS_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc 2>/dev/null || echo 2)" \
    --target orbpos orbpos-table orbpos-import orbpos-fit orbpos-sky orbpos-epoch >/dev/null
read -r year month day <<< "$(date -u '+%Y %m %d')"
if [ "$year" -ge 2000 ] && [ "$year" -le 2050 ] && [ -d "elements/$year" ]; then
    export ASTRPATH="$PWD/elements/$year"
else
    export ASTRPATH="$PWD/elements"
fi
echo "ASTRPATH=$ASTRPATH"
cd /
orbpos_bin="$OLDPWD/build-release/orbpos"
echo "orbpos mars $year $month $day      (labelled form, Shift-JIS, shown through iconv)"
"$orbpos_bin" mars "$year" "$month" "$day" | iconv -f SHIFT_JIS -t UTF-8
echo "orbpos mars ${year}E $month $day     (exponent form: a capital E in the first date argument)"
"$orbpos_bin" mars "${year}E" "$month" "$day"
echo "orbpos-table mars $year-$month-$day $(date -u -d '+4 days' '+%Y-%m-%d') 1      (one row a day)"
"$OLDPWD/build-release/orbpos-table" mars "$year-$month-$day" "$(date -u -d '+4 days' '+%Y-%m-%d')" 1
echo "orbpos-sky mars $year-$month-${day}T22:00      (where to look from the Earth's centre, 22h UTC)"
"$OLDPWD/build-release/orbpos-sky" mars "$year-$month-${day}T22:00"
