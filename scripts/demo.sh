#!/usr/bin/env bash
# Builds orbpos (Release, -O2) and prints where Mars stands on a date, in both
# output forms, with the shipped element files found through ASTRPATH.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORBPOS_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
export ASTRPATH="$PWD/elements"
cd /
echo "orbpos mars 2026 12 20      (labelled form, Shift-JIS, shown through iconv)"
orbpos_bin="$OLDPWD/build/orbpos"
"$orbpos_bin" mars 2026 12 20 | iconv -f SHIFT_JIS -t UTF-8
echo "orbpos mars 2026E 12 20     (exponent form: a capital E in the first date argument)"
"$orbpos_bin" mars 2026E 12 20
