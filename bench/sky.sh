#!/usr/bin/env bash
# orbpos-sky side by side with the peers a user would pick for the same
# job, in one run on one machine: 1000 geocentric astrometric places of one
# orbit (tests/table/peers.py's, Mars's J2000 elements held fixed), whole process
# each, median of hyperfine runs: orbpos-sky, orbpos-table over the same
# dates (the heliocentric row alone), PyEphem's EllipticalBody compute()
# loop over the same dates, and Skyfield's heliocentric Kepler orbit
# (its observe() needs a planetary ephemeris file that Debian does not
# ship); then Mars by name from the shipped kernel (-b mars) against
# bench/kernel_peers.py's loops: PyEphem's EllipticalBody and Mars() with
# a_ra, a_dec and mag, and Skyfield's observe() on the same kernel.  Once
# with daily rows and once with hourly rows; all cores and one.
#   bench/sky.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
sky="$build/orbpos-sky"
table="$build/orbpos-table"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python=/usr/bin/python3 # Debian's, with python3-ephem and python3-skyfield
"$python" tests/table/peers.py kpl >"$work/FIXED.KPL"
export ASTRPATH="$work"

# The span's Earth is computed ahead on every processor; one core is the
# per-core figure.
one_core=$(cut -d, -f1 <<<"$(taskset -pc $$ | sed 's/.*: //')" | cut -d- -f1)
start=2461394.5
for step in 1 0.041666666666666664; do
    end=$("$python" -c "print(repr($start + 999 * $step))")
    rows=$("$sky" -T TT fixed "$start" "$end" "$step" | tail -n +2 | wc -l)
    [ "$rows" -eq 1000 ] || { echo "bench/sky.sh: $rows rows, not 1000" >&2; exit 1; }
    echo "== 1000 places, a step of $step days, whole process (hyperfine, median)"
    hyperfine -N --warmup 3 --runs "${SKY_RUNS:-20}" --export-json "$work/times.json" \
        "$sky -T TT fixed $start $end $step" \
        "taskset -c $one_core $sky -T TT fixed $start $end $step" \
        "$sky -a -s 10,50,200 -T TT fixed $start $end $step" \
        "$table fixed $start $end $step" \
        "$python tests/table/peers.py ephem $start 1000 $step" \
        "$python tests/table/peers.py skyfield $start 1000 $step" \
        "$sky -T TT -b mars $start $end $step" \
        "taskset -c $one_core $sky -T TT -b mars $start $end $step" \
        "$python bench/kernel_peers.py elliptical $start 1000 $step" \
        "$python bench/kernel_peers.py mars $start 1000 $step" \
        "$python bench/kernel_peers.py skyfield $start 1000 $step kernel/de431-1850-2150.bsp" \
        "taskset -c $one_core $sky -a -s 10,50,200 -T TT fixed $start $end $step" \
        >"$work/hyperfine.log" 2>&1 ||
        { cat "$work/hyperfine.log"; exit 1; }
    "$python" - "$work/times.json" <<'REPORT'
import json, sys
r = [x["median"] for x in json.load(open(sys.argv[1]))["results"]]
names = ["orbpos-sky (astrometric, geocentric)", "orbpos-sky on one core",
         "orbpos-sky -a -s (apparent, a site)", "orbpos-table (heliocentric rows)",
         "PyEphem compute() loop", "Skyfield heliocentric Kepler",
         "orbpos-sky -b mars", "orbpos-sky -b mars on one core",
         "PyEphem EllipticalBody a_ra, a_dec, mag", "PyEphem Mars() a_ra, a_dec, mag",
         "Skyfield observe() loop on the kernel", "orbpos-sky -a -s on one core"]
for name, t in zip(names, r):
    print("%-40s %8.2f ms   orbpos-sky takes %6.3f of it" % (name, t * 1e3, r[0] / t))
met = lambda ok: "met" if ok else "NOT MET"
for label, t, planet in (("all cores", r[0], r[6]), ("one core", r[1], r[7])):
    print("targets, %s: an element file at most 2 orbpos-table rows a row: %s, at most 1/4 of "
          "PyEphem's EllipticalBody loop: %s; -b mars at most 0.05 of Skyfield's observe() "
          "loop: %s, at most 1/4 of PyEphem's Mars(): %s" % (
              label, met(t <= 2 * r[3]), met(t <= r[8] / 4), met(planet <= 0.05 * r[10]),
              met(planet <= r[9] / 4)))
print("-a -s: %.2f times the geocentric astrometric rows on all cores, %.2f on one "
      "(target at most 2: %s, %s)" % (r[2] / r[0], r[11] / r[1], met(r[2] <= 2 * r[0]),
                                       met(r[11] <= 2 * r[1])))
REPORT
done
