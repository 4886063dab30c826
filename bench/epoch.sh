#!/usr/bin/env bash
# orbpos-epoch over the synthetic catalogue of bench/make_catalogue.py
# (epoch 2026-11-21), brought 200 days on (2027-06-09), on all cores and on
# two (taskset -c 0,1): wall time and peak resident memory, best of RUNS;
# then the perturbed propagation's micro-benchmarks (one body alone, 16 and
# 256 sharing their steps), CPU time of one core.
#   BUILD      the build directory (default build-bench, built here with
#              -DORBPOS_BENCH=ON)
#   BASELINE   another build's directory, measured side by side in the same
#              runs (its orbpos-epoch and orbpos_bench)
#   CATALOGUE  an existing catalogue to use instead of making one
#   LINES      catalogue lines (default 1400000); RUNS (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${LINES:-1400000}
runs=${RUNS:-3}
cores=$(nproc 2>/dev/null || echo 2)
build=${BUILD:-build-bench}
date_tt=2027-06-09
export ORBPOS_KERNEL=${ORBPOS_KERNEL:-$PWD/kernel/de431-1850-2150.bsp}

if [ -z "${BUILD:-}" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORBPOS_TESTS=OFF -DORBPOS_BENCH=ON >/dev/null
    cmake --build "$build" -j "$cores" --target orbpos-epoch orbpos_bench >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
catalogue=${CATALOGUE:-}
if [ -z "$catalogue" ]; then
    catalogue="$work/MPCORB.DAT"
    /usr/bin/python3 bench/make_catalogue.py "$catalogue" "$lines" 1
fi
builds=("$build")
if [ -n "${BASELINE:-}" ]; then
    builds+=("$BASELINE")
fi
printf '%s cores; load average %s\n' "$cores" "$(cut -d' ' -f1-3 /proc/loadavg)"

# One run: wall seconds and peak RSS in KiB.
once() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || true
    tail -n 1 "$work/time"
}

for label in "all cores" "two cores"; do
    declare -A best_s=() rss=()
    for _ in $(seq "$runs"); do
        for b in "${builds[@]}"; do
            if [ "$label" = "all cores" ]; then
                read -r s kib < <(once "$b/orbpos-epoch" -j "$cores" "$catalogue" "$date_tt")
            else
                read -r s kib < <(once taskset -c 0,1 "$b/orbpos-epoch" -j 2 "$catalogue" "$date_tt")
            fi
            best_s[$b]=$(python3 -c "print(min(${best_s[$b]:-1e9}, $s))")
            rss[$b]=$kib
        done
    done
    for b in "${builds[@]}"; do
        printf 'orbpos-epoch, %s (%s): best %s s of %s runs, peak %s KiB\n' \
            "$label" "$b" "${best_s[$b]}" "$runs" "${rss[$b]}"
    done
    unset best_s rss
done
printf 'load average %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"

for b in "${builds[@]}"; do
    echo "== $b/orbpos_bench, the propagation (median of 5)"
    "$b/orbpos_bench" --benchmark_filter=propagate --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>/dev/null | grep median
done
