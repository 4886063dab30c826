#!/usr/bin/env python3
"""The shipped kernel against the Swiss Ephemeris files it was made from.

   kernel_check.py KERNEL SWE_STATES_BINARY [DATES_PER_SEGMENT]

jplephem (Debian: python3-jplephem) reads the kernel; orbpos_swe_states
prints the Swiss Ephemeris states at the same dates.  The dates are seeded
pseudo-random across 1850-2150 TDB, between the fitting nodes, and kept
clear of the intervals' ends, which are the source's own seams (there its
position jumps by up to 50 km).  Fails beyond 1e-9 au for every segment
but the Moon's and the Earth's, and beyond 1 m for the geocentric Moon (the
Moon's segment less the Earth's, both relative to the Earth-Moon
barycentre); the Earth relative to that barycentre is held to 1 m as well,
for its error passes whole into the geocentric Moon.  The velocities from
the polynomials' derivatives are held to 1e-4 km/s of the library's speeds.
"""
import random
import subprocess
import sys

from jplephem.spk import SPK

KM_PER_AU = 149597870.7
FIRST_JD, LAST_JD = 2396758.5, 2506331.5  # 1850-01-01 and 2150-01-01 TDB
POSITION_KM = 1e-9 * KM_PER_AU
MOON_KM = 1e-3
VELOCITY_KM_PER_S = 1e-4
SEAM_CLEARANCE_DAYS = 1e-5  # about a second either side of an interval's end
SEED = 20140101


def dates(segment, count, rng):
    """Random dates in the kernel's span, clear of the segment's interval ends."""
    init, intlen, _ = segment.load_array()
    init_jd = 2451545.0 + init / 86400.0
    length_days = intlen / 86400.0
    picked = []
    while len(picked) < count:
        jd = rng.uniform(FIRST_JD, LAST_JD)
        offset = (jd - init_jd) % length_days
        if SEAM_CLEARANCE_DAYS < offset < length_days - SEAM_CLEARANCE_DAYS:
            picked.append(jd)
    return picked


def swe_states(binary, queries):
    text = ''.join('%d %d %.9f\n' % q for q in queries)
    out = subprocess.run([binary], input=text, capture_output=True, text=True, check=True).stdout
    states = {}
    for line in out.splitlines():
        f = line.split()
        states[(int(f[0]), int(f[1]), round(float(f[2]), 9))] = [float(v) for v in f[3:]]
    return states


def distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b)) ** 0.5


def kernel_state(segment, jd):
    position, velocity = segment.compute_and_differentiate(jd)
    return list(position), [v / 86400.0 for v in velocity]


def main():
    kernel_path, binary = sys.argv[1], sys.argv[2]
    per_segment = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    kernel = SPK.open(kernel_path)
    rng = random.Random(SEED)
    queries = []
    for segment in kernel.segments:
        for jd in dates(segment, per_segment, rng):
            queries.append((segment.target, segment.center, round(jd, 9)))
    # The geocentric Moon: both segments at the same dates, clear of both's ends.
    moon, earth = kernel[3, 301], kernel[3, 399]
    moon_dates = [round(jd, 9) for jd in dates(moon, per_segment, rng)]
    queries += [(t, 3, jd) for jd in moon_dates for t in (301, 399)]
    states = swe_states(binary, queries)

    failed = False
    print('%-8s %-6s %14s %14s %12s' % ('target', 'centre', 'worst km', 'bound km', 'vel km/s'))
    for segment in kernel.segments:
        worst = worst_velocity = 0.0
        bound = MOON_KM if segment.target in (301, 399) else POSITION_KM
        for (target, center, jd) in queries:
            if (target, center) != (segment.target, segment.center):
                continue
            position, velocity = kernel_state(segment, jd)
            expected = states[(target, center, jd)]
            worst = max(worst, distance(position, expected[:3]))
            worst_velocity = max(worst_velocity, distance(velocity, expected[3:]))
        print('%-8d %-6d %14.6e %14.6e %12.3e' % (segment.target, segment.center, worst, bound,
                                                  worst_velocity))
        failed |= not (worst <= bound) or not (worst_velocity <= VELOCITY_KM_PER_S)
    worst = 0.0
    for jd in moon_dates:
        geocentric = [m - e for m, e in zip(kernel_state(moon, jd)[0], kernel_state(earth, jd)[0])]
        expected = [m - e for m, e in zip(states[(301, 3, jd)][:3], states[(399, 3, jd)][:3])]
        worst = max(worst, distance(geocentric, expected))
    print('geocentric Moon: worst %.6e km, bound %.1e km' % (worst, MOON_KM))
    failed |= not (worst <= MOON_KM)
    if failed:
        print('kernel_check: the kernel departs from the Swiss Ephemeris beyond the bounds')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
