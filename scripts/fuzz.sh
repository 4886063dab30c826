#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a bounded time from its
# checked-in seed corpus with a fixed seed.  Any finding fails the script.
#   FUZZ_SECONDS  seconds per target (default 60, or 30 on fewer than four
#                 cores, so that the whole check stays within half an hour
#                 on two)
# Each target runs on one core; as many run at once as there are cores.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
seconds=${FUZZ_SECONDS:-$((jobs >= 4 ? 60 : 30))}
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DORBPOS_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs" \
    --target fuzz_number fuzz_reader fuzz_run fuzz_mpc_line fuzz_table fuzz_named_input \
    fuzz_inflate_stream fuzz_catalogue fuzz_spk >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The targets' own temporary directories go under the run's, and with it.
mkdir "$work/tmp"
export TMPDIR="$work/tmp"
# libFuzzer copies every input to the heap, and AddressSanitizer keeps each
# freed copy in its quarantine (256 MB by default), which the memory bound
# would then count against the target: a smaller quarantine, still far
# longer than any one input's life, leaves the bound to the target's own use.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=32
fuzz_one() {
    local target=$1 corpus=$2
    shift 2
    mkdir -p "$work/$target"
    # New inputs go to the scratch corpus; the checked-in seeds stay as they are.
    if ! (cd "$work" && "$OLDPWD/build-fuzz/$target" -seed=1 -max_total_time="$seconds" \
            -rss_limit_mb=256 -malloc_limit_mb=64 -timeout=5 -print_final_stats=1 \
            "$@" "$work/$target" "$OLDPWD/$corpus" >"$work/$target.log" 2>&1); then
        tail -n 40 "$work/$target.log"
        echo "fuzz: $target found a fault" >&2
        return 1
    fi
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
    echo "fuzz: $target: $runs executions in $seconds s, no finding"
}
running=0
failed=0
# Starts a target in the background once a core is free.
run_target() {
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
    fuzz_one "$@" &
    running=$((running + 1))
}
run_target fuzz_number tests/elements/corpus_number -max_len=4096
run_target fuzz_reader tests/elements/corpus_reader -max_len=65536
run_target fuzz_run tests/driver/corpus_run -max_len=8192 -close_fd_mask=2
run_target fuzz_mpc_line tests/catalogue/corpus_mpc_line -max_len=1024
# Each input opens a memory stream with its stdio buffer, which
# AddressSanitizer holds in quarantine: the memory grows without a leak.
run_target fuzz_catalogue tests/survey/corpus_catalogue -max_len=4096 -rss_limit_mb=2048
# Each input allocates a 64 KiB read buffer and the inflater's window, which
# AddressSanitizer holds in quarantine: the memory grows without a leak.
run_target fuzz_named_input tests/base/corpus_named_input -max_len=4096 -rss_limit_mb=2048
# The same for each input's two inflations, the build's and zlib's.
run_target fuzz_inflate_stream tests/base/corpus_inflate_stream -max_len=4096 -rss_limit_mb=2048
# Each input allocates a kernel's segments and cached records, which
# AddressSanitizer holds in quarantine: the memory grows without a leak.
run_target fuzz_spk tests/ephemeris/corpus_spk -max_len=32768 -rss_limit_mb=2048
# A fit allocates the solver's matrices at every step, which AddressSanitizer
# holds in quarantine: this target's memory grows past 256 MB without a leak.
run_target fuzz_table tests/fit/corpus_table -max_len=4096 -rss_limit_mb=2048
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
