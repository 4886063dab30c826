#!/usr/bin/env python3
"""orbpos's SPK reader against python3-jplephem on the same kernel.

    jplephem_check.py KERNEL [--dump PATH] [--dates N]

For every segment of type 2 or 3 in J2000 axes, picks dates across its span
(its two ends, the midpoint and N - 3 more, each split as a whole Julian Day
and a fraction), keeps those at which the segment is the one read for its body
(the last in the file that covers the date), and compares the state that
orbpos_spk_dump gives for its body about its centre with jplephem's reading of
the segment: 1e-12 au in position, 1e-12 au/day in velocity.  Prints the
largest differences; exits 1 if any date differs by more.
"""

import argparse
import math
import os
import random
import subprocess
import sys

from jplephem.spk import SPK

KM_PER_AU = 149597870.7
S_PER_DAY = 86400.0
POSITION_BOUND_KM = 1e-12 * KM_PER_AU
VELOCITY_BOUND_KM_PER_S = 1e-12 * KM_PER_AU / S_PER_DAY
DEFAULT_DUMP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "tests",
                            "orbpos_spk_dump")


def split(jd):
    """A Julian Day as a whole part at 0h or 12h and a fraction in [0, 0.5)."""
    whole = math.floor(jd * 2) / 2
    return whole, jd - whole


# A segment's ends as Julian Days are rounded; a millisecond inside them
# both readers cover.
END_MARGIN_DAYS = 1e-3 / S_PER_DAY


def dates_in(segment, count, rng):
    first, last = segment.start_jd + END_MARGIN_DAYS, segment.end_jd - END_MARGIN_DAYS
    dates = [split(first), split(last), split((first + last) / 2)]
    for _ in range(max(count - 3, 0)):
        dates.append(split(rng.uniform(first, last)))
    return dates


def read_by(segments, segment, whole, fraction):
    """Whether segment is the last in the file that covers its body at the date."""
    jd = whole + fraction
    for other in reversed(segments):
        if other.target == segment.target and other.start_jd <= jd <= other.end_jd:
            return other is segment
    return False


def jplephem_state(segment, whole, fraction):
    if segment.data_type == 3:
        values = segment.compute(whole, fraction)
        return list(values[:3]), list(values[3:6])
    position, velocity = segment.compute_and_differentiate(whole, fraction)
    return list(position), [v / S_PER_DAY for v in velocity]


def orbpos_states(dump, kernel, segment, dates):
    args = [dump, kernel, str(segment.target), str(segment.center)]
    args += ["%r+%r" % (whole, fraction) for whole, fraction in dates]
    result = subprocess.run(args, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise SystemExit("orbpos_spk_dump failed: " + result.stderr.strip())
    states = []
    for line in result.stdout.splitlines():
        values = [float(v) for v in line.split()[1:]]
        states.append((values[:3], values[3:]))
    return states


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kernel")
    parser.add_argument("--dump", default=DEFAULT_DUMP)
    parser.add_argument("--dates", type=int, default=40)
    options = parser.parse_args()
    rng = random.Random(1)
    spk = SPK.open(options.kernel)
    segments = list(spk.segments)
    worst_position = 0.0
    worst_velocity = 0.0
    compared = 0
    failures = 0
    for segment in segments:
        if segment.data_type not in (2, 3) or segment.frame != 1:
            continue
        dates = [d for d in dates_in(segment, options.dates, rng) if read_by(segments, segment, *d)]
        if not dates:
            continue
        ours = orbpos_states(options.dump, options.kernel, segment, dates)
        for (whole, fraction), (position, velocity) in zip(dates, ours):
            their_position, their_velocity = jplephem_state(segment, whole, fraction)
            dp = math.dist(position, their_position)
            dv = math.dist(velocity, their_velocity)
            worst_position = max(worst_position, dp)
            worst_velocity = max(worst_velocity, dv)
            compared += 1
            if dp > POSITION_BOUND_KM or dv > VELOCITY_BOUND_KM_PER_S:
                failures += 1
                print("%d about %d at JD %r + %r: %.3g km, %.3g km/s apart" %
                      (segment.target, segment.center, whole, fraction, dp, dv))
    spk.close()
    print("%s: %d states in %d segments; largest differences %.3g km and %.3g km/s "
          "(bounds %.3g km and %.3g km/s)" % (options.kernel, compared, len(segments), worst_position,
                                              worst_velocity, POSITION_BOUND_KM, VELOCITY_BOUND_KM_PER_S))
    if compared == 0:
        print("no segment of type 2 or 3 to compare")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
