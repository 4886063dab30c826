#!/usr/bin/env python3
"""Reference values for the orbit tests, computed independently of orbpos.

Evaluates the same mathematics as the program -- element polynomials in
Julian centuries, Kepler's equation in degrees, true anomaly, argument of
latitude and the projection onto the ecliptic -- in 40-digit arithmetic with
mpmath, using the value of the double radians_per_degree = 0.017453292519943295 exactly.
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
radians_per_degree = mpf(0.017453292519943295)


def dbl(x):
    """The nearest double, as a stored value of the program is."""
    return mpf(float(x))


def norm360(x):
    x = dbl(x)
    return dbl(x - 360 * floor(x / 360))


def sin_deg(x):
    return dbl(sin(dbl(x * radians_per_degree)))


def cos_deg(x):
    return dbl(cos(dbl(x * radians_per_degree)))


def tan_deg(x):
    return dbl(tan(dbl(x * radians_per_degree)))


def kepler(m_deg, e):
    m_deg, e = mpf(m_deg), mpf(e)
    f = lambda x: x - (e / radians_per_degree) * sin(x * radians_per_degree) - m_deg
    # f is increasing for |e| < 1; bisect to a tight bracket, then polish.
    lo, hi = m_deg - abs(e) / radians_per_degree - 1, m_deg + abs(e) / radians_per_degree + 1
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
    nu = dbl(atan2(dbl(sqrt(dbl(1 - e * e)) * sin_deg(E)), dbl(cos_deg(E) - e)) / radians_per_degree)
    u = norm360(nu + peri - node)
    psi = dbl(atan2(dbl(cos_deg(inc) * sin_deg(u)), cos_deg(u)))
    lam = norm360(psi / radians_per_degree + node)
    beta = atan(dbl(tan_deg(inc) * sin(psi))) / radians_per_degree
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

# The published J2000 approximate elements, valid 1800-2050, typed here from
# the table (a, e, I, L, long. perihelion, long. node: value and rate per
# century), independently of the shipped files.
PLANET_TABLE = {
    "MERCURY": ("0.38709927 0.00000037", "0.20563593 0.00001906", "7.00497902 -0.00594749",
                "252.25032350 149472.67411175", "77.45779628 0.16047689", "48.33076593 -0.12534081"),
    "VENUS": ("0.72333566 0.00000390", "0.00677672 -0.00004107", "3.39467605 -0.00078890",
              "181.97909950 58517.81538729", "131.60246718 0.00268329", "76.67984255 -0.27769418"),
    "EMB": ("1.00000261 0.00000562", "0.01671123 -0.00004392", "-0.00001531 -0.01294668",
            "100.46457166 35999.37244981", "102.93768193 0.32327364", "0.0 0.0"),
    "MARS": ("1.52371034 0.00001847", "0.09339410 0.00007882", "1.84969142 -0.00813131",
             "-4.55343205 19140.30268499", "-23.94362959 0.44441088", "49.55953891 -0.29257343"),
    "JUPITER": ("5.20288700 -0.00011607", "0.04838624 -0.00013253", "1.30439695 -0.00183714",
                "34.39644051 3034.74612775", "14.72847983 0.21252668", "100.47390909 0.20469106"),
    "SATURN": ("9.53667594 -0.00125060", "0.05386179 -0.00050991", "2.48599187 0.00193609",
               "49.95424423 1222.49362201", "92.59887831 -0.41897216", "113.66242448 -0.28867794"),
    "URANUS": ("19.18916464 -0.00196176", "0.04725744 -0.00004397", "0.77263783 -0.00242939",
               "313.23810451 428.48202785", "170.95427630 0.40805281", "74.01692503 0.04240589"),
    "NEPTUNE": ("30.06992276 0.00026291", "0.00859048 0.00005105", "1.77004347 0.00035372",
                "-55.12002969 218.45945325", "44.96476227 -0.32241464", "131.78422574 -0.00508664"),
    "PLUTO": ("39.48211675 -0.00031596", "0.24882730 0.00005170", "17.14001206 0.00004818",
              "238.92903833 145.20780515", "224.06891629 -0.04062942", "110.30393684 -0.01183482"),
}


def file_order(row):
    """The 25 values in the element file's order, from a table row."""
    a, e, i, L, peri, node = [pair.split() for pair in row]
    values = [2451545.0]
    for c0, c1 in (L, peri, node, i, e, a):
        values += [float(c0), float(c1), 0, 0]  # read as doubles, as the program does
    return values


CASES = [("MARS", MARS, 2451545.0), ("MARS", MARS, 2461394.5), ("MARS", MARS, 2378496.5),
         ("ECCENTRIC", ECCENTRIC, 2455000.25), ("ECCENTRIC", ECCENTRIC, 2420000.75),
         ("RETROGRADE", RETROGRADE, 2451600.0), ("RETROGRADE", RETROGRADE, 2452000.0)]

if __name__ == "__main__":
    print("// positions: name, jd, L, lambda, beta, R")
    for name, el, jd in CASES:
        vals = position(el, jd)
        print("{%s, %r, %s}," % (name, jd, ", ".join(mp.nstr(v, 20, min_fixed=-50, max_fixed=50) for v in vals)))
    print("// shipped bodies: file, jd, L, lambda, beta, R")
    for name, row in PLANET_TABLE.items():
        for jd in (2378496.5, 2461394.5, 2469807.5):
            vals = position(file_order(row), jd)
            print("{\"%s.KPL\", %r, {%s}}," % (name, jd, ", ".join(
                mp.nstr(v, 20, min_fixed=-50, max_fixed=50) for v in vals)))
    print("// Kepler roots: e, M (deg), E (deg)")
    for e in ["0.98", "0.99", "0.995", "0.999", "0.9999", "0.99999", "0.999999"]:
        for m in ["1e-6", "0.001", "0.1", "1", "5", "359", "359.9", "359.999999"]:
            print("{%s, %s, %s}," % (e, m, mp.nstr(kepler(mpf(float(m)), mpf(float(e))), 22)))
    print("// published cases")
    print(mp.nstr(kepler(mpf(5), mpf(0.1)), 20))
    print(mp.nstr(kepler(mpf(0.2) / radians_per_degree, mpf(0.99)) * radians_per_degree, 20))
