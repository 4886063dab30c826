#!/usr/bin/env python3
"""Reference values for the orbit tests, computed independently of orbpos.

Evaluates the same mathematics as the program -- element polynomials in
Julian centuries, Kepler's equation in degrees, true anomaly, argument of
latitude and the projection onto the ecliptic -- in 40-digit arithmetic with
mpmath, using the value of the double DEG = 0.017453292519943295 exactly.
Kepler's equation is solved with mpmath.findroot to full precision.  The
values the program stores or hands on as doubles (T, the six elements, M,
E, nu, u, psi, every argument and result of the degree-based angle
functions, the arguments of norm360, the square root and the arc tangents)
are rounded to the nearest double here too, because those roundings are part
of the computation: L of Mars in 1800 is about -38285 degrees before its
reduction, so its last unit is 7e-12 degrees.  Every other step is exact, so
the program's results may differ from these only by its extended-precision
intermediates, in the last digit or two of seventeen.  Run with `python3
reference.py` (mpmath 1.3); the printed rows are pasted into the tests.
"""
from mpmath import mp, mpf, sin, cos, tan, atan, atan2, sqrt, findroot, floor

mp.dps = 40
DEG = mpf(0.017453292519943295)


def dbl(x):
    """The nearest double, as a stored value of the program is."""
    return mpf(float(x))


def norm360(x):
    x = dbl(x)
    return dbl(x - 360 * floor(x / 360))


def sin_deg(x):
    return dbl(sin(dbl(x * DEG)))


def cos_deg(x):
    return dbl(cos(dbl(x * DEG)))


def tan_deg(x):
    return dbl(tan(dbl(x * DEG)))


def kepler(m_deg, e):
    m_deg, e = mpf(m_deg), mpf(e)
    f = lambda x: x - (e / DEG) * sin(x * DEG) - m_deg
    # f is increasing for |e| < 1; bisect to a tight bracket, then polish.
    lo, hi = m_deg - abs(e) / DEG - 1, m_deg + abs(e) / DEG + 1
    for _ in range(200):
        mid = (lo + hi) / 2
        if f(mid) > 0:
            hi = mid
        else:
            lo = mid
    return findroot(f, (lo + hi) / 2)


def position(elements, jd):
    epoch = mpf(elements[0])
    t = dbl((mpf(jd) - epoch) / 36525)
    polys = [elements[1 + 4 * k: 5 + 4 * k] for k in range(6)]
    value = [dbl(mpf(c[0]) + mpf(c[1]) * t + mpf(c[2]) * t ** 2 + mpf(c[3]) * t ** 3)
             for c in polys]
    L, peri, node, inc, e, a = value
    m = norm360(L - peri)
    E = dbl(kepler(m, e))
    nu = dbl(atan2(dbl(sqrt(dbl(1 - e * e)) * sin_deg(E)), dbl(cos_deg(E) - e)) / DEG)
    u = norm360(nu + peri - node)
    psi = dbl(atan2(dbl(cos_deg(inc) * sin_deg(u)), cos_deg(u)))
    lam = norm360(psi / DEG + node)
    beta = atan(dbl(tan_deg(inc) * sin(psi))) / DEG
    r = (1 - e * e) * a / (e * cos_deg(nu) + 1)
    return norm360(L), lam, beta, r


MARS = [2451545.0,
        -4.55343205, 19140.30268499, 0, 0,
        -23.94362959, 0.44441088, 0, 0,
        49.55953891, -0.29257343, 0, 0,
        1.84969142, -0.00813131, 0, 0,
        0.09339410, 0.00007882, 0, 0,
        1.52371034, 0.00001847, 0, 0]

# An eccentric, steeply inclined orbit with non-zero T^2 and T^3 terms.
ECCENTRIC = [2440000.5,
             10.0, 3600.0, 1.5, -0.25,
             70.0, 1.0, 0.5, 0.0,
             120.0, -0.5, 0.0, 0.125,
             35.0, 0.01, 0.0, 0.0,
             0.6, 0.001, 0.0, 0.0,
             3.0, 0.0, 0.0, 0.0]

# A retrograde, highly eccentric orbit (i between 90 and 180 degrees).
RETROGRADE = [2451545.0,
              200.0, 1000.0, 0, 0,
              30.0, 0, 0, 0,
              250.0, 0, 0, 0,
              150.0, 0, 0, 0,
              0.95, 0, 0, 0,
              17.8, 0, 0, 0]

CASES = [("MARS", MARS, 2451545.0), ("MARS", MARS, 2461394.5), ("MARS", MARS, 2378496.5),
         ("ECCENTRIC", ECCENTRIC, 2455000.25), ("ECCENTRIC", ECCENTRIC, 2420000.75),
         ("RETROGRADE", RETROGRADE, 2451600.0), ("RETROGRADE", RETROGRADE, 2452000.0)]

if __name__ == "__main__":
    print("// positions: name, jd, L, lambda, beta, R")
    for name, el, jd in CASES:
        vals = position(el, jd)
        print("{%s, %r, %s}," % (name, jd, ", ".join(mp.nstr(v, 20, min_fixed=-50, max_fixed=50) for v in vals)))
    print("// Kepler roots: e, M (deg), E (deg)")
    for e in ["0.98", "0.99", "0.995", "0.999", "0.9999", "0.99999", "0.999999"]:
        for m in ["1e-6", "0.001", "0.1", "1", "5", "359", "359.9", "359.999999"]:
            print("{%s, %s, %s}," % (e, m, mp.nstr(kepler(mpf(float(m)), mpf(float(e))), 22)))
    print("// published cases")
    print(mp.nstr(kepler(mpf(5), mpf(0.1)), 20))
    print(mp.nstr(kepler(mpf(0.2) / DEG, mpf(0.99)) * DEG, 20))
