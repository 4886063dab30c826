#!/usr/bin/env bash
# Makes kernel/de431-1850-2150.bsp, the planetary kernel orbpos ships: JPL
# DE431 from the Swiss Ephemeris files (Debian: libswe-dev swe-basic-data)
# as Chebyshev polynomials, 1850-2150 TDB; prints each segment's measured
# distance from the source; then checks the file with jplephem.  The same
# files give the same bytes.
#   scripts/make_kernel.sh [BUILD_DIR]   (default build, configured with -DORBPOS_DE431_CHECKS=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j 4 --target orbpos_make_kernel orbpos_swe_states >/dev/null
mkdir -p kernel
start=$(date +%s.%N)
"$build/tests/orbpos_make_kernel" write kernel/de431-1850-2150.bsp.new
end=$(date +%s.%N)
mv kernel/de431-1850-2150.bsp.new kernel/de431-1850-2150.bsp
printf 'kernel/de431-1850-2150.bsp: %s bytes, written in %.2f s\n' \
    "$(stat -c %s kernel/de431-1850-2150.bsp)" "$(echo "$end - $start" | bc)"
"$build/tests/orbpos_make_kernel" measure
/usr/bin/python3 tests/ephemeris/kernel_check.py kernel/de431-1850-2150.bsp "$build/tests/orbpos_swe_states"
