#!/usr/bin/python3
"""Reference positions for the universal Kepler solution's test.

First the rows of hyperbolic_and_parabolic_cases in
tests/orbit/universal_kepler_test.cpp, from Skyfield's KeplerOrbit of the same
perihelion elements (Debian python3-skyfield): q, e, T, node, argument of
perihelion, inclination, date, then x, y, z (au) and vx, vy, vz (au/day) in
the frame of the elements (no rotation to the equator).

Then, after a blank line, the rows of near_parabolic_ellipse_cases: ellipses
next to the parabola, given as the test gives them (a, e, angles, M at the
epoch, the offset from the epoch in days), solved by bisection of Kepler's
equation at 40 digits with mpmath from the very doubles the test passes;
x, y, z in au.

    /usr/bin/python3 tests/data/universal_kepler_reference.py
"""
import math

import mpmath
from skyfield.api import load
from skyfield.keplerlib import _KeplerOrbit, ele_to_vec
from skyfield.units import Distance, Velocity

GAUSSIAN_K = 0.01720209895
MU = GAUSSIAN_K * GAUSSIAN_K
DEG = 3.141592653589793 / 180.0

# q (au), e, node, argument of perihelion, inclination (degrees)
ORBITS = [
    (0.25, 1.0, 10.0, 120.0, 80.0),
    (1.0, 1.0, 200.0, 300.0, 150.0),
    (2.5, 1.0, 45.0, 5.0, 5.0),
    (0.5, 1.0001, 300.0, 40.0, 30.0),
    (1.3, 1.003, 100.0, 250.0, 120.0),
    (0.26, 1.2, 24.6, 241.7, 122.7),
    (2.0, 3.36, 308.2, 209.1, 44.1),
    (5.0, 1.05, 170.0, 10.0, 95.0),
    (0.05, 1.0000005, 0.5, 359.5, 0.5),
    (1.0, 0.9999, 80.0, 60.0, 70.0),
]
PERIHELION_JD = 2460000.5
OFFSETS_DAYS = [-3000.0, -400.0, -30.0, -1.0, 0.5, 10.0, 100.0, 1000.0, 10000.0]
# Hyperbolas next to the parabola with a small q, years to centuries from the
# perihelion, where a solution that starts far beyond its root must not stop
# there: orbit as above, then its offsets (days).
FAR_ORBITS = [
    ((0.005, 1.09, 30.0, 60.0, 20.0), [3652.5, -36525.0]),
    ((0.05, 1.05, 210.0, 150.0, 100.0), [365250.0]),
]


def main():
    ts = load.timescale(builtin=True)
    t_perihelion = ts.tt_jd(PERIHELION_JD)
    cases = [(orbit, OFFSETS_DAYS) for orbit in ORBITS] + FAR_ORBITS
    for (q, e, node, argument, inclination), offsets in cases:
        p = 2.0 * q if e == 1.0 else q * (1.0 + e)
        position, velocity = ele_to_vec(p, e, inclination * DEG, node * DEG,
                                        argument * DEG, 0.0, MU)
        orbit = _KeplerOrbit(Distance(au=position), Velocity(au_per_d=velocity),
                             t_perihelion, MU)
        for offset in offsets:
            jd = PERIHELION_JD + offset
            pos, vel, _, _ = orbit._at(ts.tt_jd(jd))
            print("    {%r, %r, %r, %r, %r, %r, %r, {%.17g, %.17g, %.17g}, {%.17g, %.17g, %.17g}},"
                  % (q, e, PERIHELION_JD, node, argument, inclination, jd,
                     pos[0], pos[1], pos[2], vel[0], vel[1], vel[2]))

    print()
    near_parabolic()


# a (au), e, inclination, node, argument of perihelion, M at the epoch (degrees)
NEAR_PARABOLIC = [
    (1e4, 0.9999, 30.0, 80.0, 60.0, 0.0),
    (1e4, 0.9999, 120.0, 280.0, 200.0, 359.99999),
    (5e3, 0.9999, 5.0, 10.0, 350.0, 1e-6),
    (33.0, 0.97, 60.0, 100.0, 20.0, 0.01),
]
NEAR_OFFSETS_DAYS = [0.0, 1.0, -1.0, 10.0, -30.0, 100.0, -200.0]
TEST_DEGREE = math.pi / 180.0


def near_parabolic():
    mpmath.mp.dps = 40
    for a, e, inclination, node, argument, mean_anomaly in NEAR_PARABOLIC:
        # The mean motion exactly as the test computes it, in doubles.
        n_deg = GAUSSIAN_K / (a * math.sqrt(a)) / TEST_DEGREE
        n = mpmath.radians(mpmath.mpf(n_deg))
        m0 = mpmath.radians(mpmath.mpf(mean_anomaly))
        i, om, w = (mpmath.radians(mpmath.mpf(v)) for v in (inclination, node, argument))
        big_a = mpmath.mpf(a)
        big_e = mpmath.mpf(e)
        for offset in NEAR_OFFSETS_DAYS:
            m = m0 + n * mpmath.mpf(offset)
            m = m - 2 * mpmath.pi * mpmath.floor((m + mpmath.pi) / (2 * mpmath.pi))
            low, high = -mpmath.pi, mpmath.pi
            for _ in range(200):
                middle = (low + high) / 2
                if middle - big_e * mpmath.sin(middle) - m > 0:
                    high = middle
                else:
                    low = middle
            anomaly = low
            x_orbit = big_a * (mpmath.cos(anomaly) - big_e)
            y_orbit = big_a * mpmath.sqrt(1 - big_e * big_e) * mpmath.sin(anomaly)
            cw, sw = mpmath.cos(w), mpmath.sin(w)
            cn, sn = mpmath.cos(om), mpmath.sin(om)
            ci, si = mpmath.cos(i), mpmath.sin(i)
            p = (cw * cn - sw * sn * ci, cw * sn + sw * cn * ci, sw * si)
            q = (-sw * cn - cw * sn * ci, -sw * sn + cw * cn * ci, cw * si)
            x = [x_orbit * p[k] + y_orbit * q[k] for k in range(3)]
            print("    {%r, %r, %r, %r, %r, %r, %r, {%s, %s, %s}},"
                  % (a, e, inclination, node, argument, mean_anomaly, offset,
                     mpmath.nstr(x[0], 17), mpmath.nstr(x[1], 17), mpmath.nstr(x[2], 17)))


main()
