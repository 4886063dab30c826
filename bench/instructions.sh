#!/usr/bin/env bash
# Counts the instructions of one typical run of orbpos and of its slowest
# Kepler case with callgrind, and checks them against their targets:
# at most 100,000 for the typical run, start-up included, and at most twice
# that run's count for the slowest Kepler case.  The counted runs get an
# environment emptied but for ASTRPATH, so the count does not depend on the
# caller's.
#   bench/instructions.sh ORBPOS_BINARY ELEMENTS_DIR
set -euo pipefail
orbpos=$1
elements=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The slowest Kepler case found over a grid of e in [0.97, 1) and M in
# (0, 360): e = 0.98, M = 339.93072770276569 degrees at the epoch, where the
# plain iteration strays after 68 corrections and the safeguarded solve
# takes 7 steps more.
{
    echo 2451545.0
    printf '%s\n' 339.93072770276569 0 0 0 0 0 0 0 40 0 0 0 10 0 0 0 0.98 0 0 0 1.5 0 0 0
} >"$work/WORST.KPL"

count() {
    (cd "$work" && env -i ASTRPATH="$elements" valgrind --tool=callgrind \
        --callgrind-out-file="$work/callgrind.out" "$orbpos" "$@" 2>&1 >/dev/null) |
        sed -n 's/.*I *refs: *//p' | tr -d ,
}
typical=$(count mars 2026 12 20)
worst=$(count worst 2451545)
echo "instructions, typical run (orbpos mars 2026 12 20): $typical (target <= 100000)"
echo "instructions, slowest Kepler case: $worst, $((worst * 100 / typical))% of the typical run (target <= 200%)"
[ "$typical" -le 100000 ] && [ "$worst" -le $((2 * typical)) ]
