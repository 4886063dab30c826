#!/usr/bin/env bash
# Builds orbpos and runs every test and check:
#   1. the Release build that ships, its tests, and a short run of the benchmarks;
#   2. the same tests under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the end-to-end tests with the program under valgrind memcheck;
#   4. the libFuzzer targets, FUZZ_SECONDS (default 60; 30 below four cores) each;
#   5. clang-tidy and clang-format over the tree, and the manual page's lint;
#   6. cmake --install and the Debian package, installed and run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
step() { printf '\n== %s\n' "$*"; }

step "Release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DORBPOS_TESTS=ON -DORBPOS_BENCH=ON \
    -DORBPOS_DE431_CHECKS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --no-tests=error --output-on-failure -j "$jobs"
build/orbpos_bench --benchmark_min_time=0.01 >/dev/null # the benchmarks still build and run

step "AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
# At -O2, as the program ships, so the floating-point code under test is the shipped one.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBPOS_TESTS=ON -DORBPOS_SANITIZE=ON -DORBPOS_DE431_CHECKS=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --no-tests=error --output-on-failure -j "$jobs"

step "End-to-end tests under valgrind memcheck"
# valgrind cannot trap floating-point faults: this build runs untrapped there.
cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=Release -DORBPOS_TESTS=ON -DORBPOS_STATIC=OFF -DORBPOS_ACCURACY=OFF \
    -DORBPOS_UNTRAPPED_FALLBACK=ON
cmake --build build-valgrind -j "$jobs" --target orbpos orbpos_end_to_end_tests
# valgrind runs one process on one core: the tests are split into one shard
# a core, each shard's log shown only when it fails.
valgrind_failed=0
for ((shard = 0; shard < jobs; shard++)); do
    ORBPOS_TEST_WRAPPER="valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite" \
        GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
        build-valgrind/tests/orbpos_end_to_end_tests >"build-valgrind/shard-$shard.log" 2>&1 &
done
for ((shard = 0; shard < jobs; shard++)); do
    if ! wait -n; then
        valgrind_failed=1
    fi
done
for ((shard = 0; shard < jobs; shard++)); do
    if [ "$valgrind_failed" -ne 0 ]; then
        cat "build-valgrind/shard-$shard.log"
    else
        tail -n 1 "build-valgrind/shard-$shard.log"
    fi
done
if [ "$valgrind_failed" -ne 0 ]; then
    echo "valgrind: a shard failed (logs above)" >&2
    exit 1
fi

step "Fuzzing"
bash scripts/fuzz.sh

step "clang-tidy"
# The fuzz targets are compiled only in the fuzz build, so they are checked from there.
run-clang-tidy -p build -quiet 'src/|tests/|bench/' > build/clang-tidy.log 2>&1 || true
cmake -S . -B build-fuzz -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
run-clang-tidy -p build-fuzz -quiet 'tests/.*fuzz_' >> build/clang-tidy.log 2>&1 || true
if grep -E '(warning|error):' build/clang-tidy.log; then
    echo "clang-tidy: findings above" >&2
    exit 1
fi
echo "clang-tidy: no findings"

step "Formatting and the manual page"
find src tests bench -name '*.cpp' -o -name '*.hpp' | xargs clang-format --dry-run -Werror
echo "clang-format: the tree is formatted"
mandoc -T lint -W warning orbpos.1 orbpos-table.1 orbpos-import.1 orbpos-fit.1 orbpos-sky.1 orbpos-epoch.1
echo "mandoc: the manual pages have no warnings"

step "Installation and package"
bash scripts/install_test.sh build
