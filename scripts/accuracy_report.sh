#!/usr/bin/env bash
# Measures the shipped element files against libnova and ERFA, rewrites the
# accuracy table of docs/ACCURACY.md with the figures and redraws docs/accuracy.svg.
# Needs the packages of the tests and gnuplot.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target orbpos_accuracy >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/tests/orbpos_accuracy elements --table > "$work/table.md"
build/tests/orbpos_accuracy elements --csv "$work/differences.csv" > /dev/null

# The table stands between two marker lines of docs/ACCURACY.md.
awk -v table="$work/table.md" '
    /<!-- accuracy table begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
    /<!-- accuracy table end -->/ { skip = 0 }
    !skip { print }
' docs/ACCURACY.md > "$work/ACCURACY.md"
cp "$work/ACCURACY.md" docs/ACCURACY.md

mkdir -p docs
gnuplot <<PLOT
set terminal svg size 1200,900 dynamic font "sans,10"
set output "docs/accuracy.svg"
set datafile separator ","
set multiplot layout 3,3 title "orbpos with the shipped elements minus libnova: longitude (arcseconds, times cos beta)"
set xrange [1800:2051]
set xtics 50
set grid
unset key
do for [body in "Mercury Venus EM_barycentre Mars Jupiter Saturn Uranus Neptune Pluto"] {
    name = body eq "EM_barycentre" ? "EM barycentre" : body
    set title name
    plot "$work/differences.csv" every 4 using 1:(strcol(2) eq name ? \$3 : 1/0) with lines lw 0.6 lc rgb "#1f5fa8"
}
unset multiplot
PLOT
echo "docs/ACCURACY.md table and docs/accuracy.svg updated"
