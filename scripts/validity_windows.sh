#!/usr/bin/env bash
# Measures each kind of orbit's validity window for orbpos-import: how many
# days either side of its epoch an imported file stays within 1" of the
# body's heliocentric direction, against JPL DE431 (the Swiss Ephemeris
# files, Debian: libswe-dev swe-basic-data) and an integration under its
# planets.  Prints the table that docs/ACCURACY.md shows; a second or two.
#   scripts/validity_windows.sh [BUILD_DIR]   (default: build-de431)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-de431}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORBPOS_TESTS=ON -DORBPOS_DE431_CHECKS=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target orbpos_validity_windows >/dev/null
"$build"/tests/orbpos_validity_windows --table
