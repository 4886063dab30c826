#!/usr/bin/env python3
"""Reference latitudes and longitudes of orbits at and near i = 90 degrees.

The rows of tests/orbit/polar_latitude_test.cpp and of the polar orbit of
tests/table/table_end_to_end_test.cpp, computed independently of orbpos in
40-digit arithmetic with mpmath.  Up to the argument of latitude u the values
the program stores are rounded to doubles, as in reference.py (whose
helpers this uses); from there on nothing is rounded: with xi and xu the
radian arguments the angle functions are handed (i and u times
radians_per_degree, rounded to doubles),

    beta = atan2(sin xi sin xu, sqrt(cos^2 xu + cos^2 xi sin^2 xu)),
    lambda = atan2(cos xi sin xu, cos xu) / radians_per_degree + node,

and beta is checked against asin(sin xi sin xu) and against
arctan(tan xi sin psi) with the exact psi.
Run with `python3 tests/data/polar_reference.py` (mpmath 1.3); the printed
rows are pasted into the tests.
"""
import math

from mpmath import asin, atan, atan2, cos, floor, mp, mpf, nstr, sin, sqrt, tan

from reference import cos_deg, dbl, kepler, norm360, radians_per_degree, sin_deg

mp.dps = 40


def exact360(x):
    return x - 360 * floor(x / 360)


def argument_of_latitude(elements, jd):
    """u, degrees, and the node, as the program stores them."""
    epoch = mpf(elements[0])
    t = dbl((mpf(jd) - epoch) / 36525)
    polys = [elements[1 + 4 * k: 5 + 4 * k] for k in range(6)]
    value = [dbl(mpf(c[0]) + mpf(c[1]) * t + mpf(c[2]) * t ** 2 + mpf(c[3]) * t ** 3)
             for c in polys]
    L, peri, node, inc, e, a = value
    m = norm360(L - peri)
    E = dbl(kepler(m, e))
    nu = dbl(atan2(dbl(sqrt(dbl(1 - e * e)) * sin_deg(E)), dbl(cos_deg(E) - e)) / radians_per_degree)
    return norm360(nu + peri - node), node, inc


def latitude_longitude(inc, u, node):
    xi = dbl(inc * radians_per_degree)
    xu = dbl(u * radians_per_degree)
    beta = atan2(sin(xi) * sin(xu), sqrt(cos(xu) ** 2 + (cos(xi) * sin(xu)) ** 2))
    psi = atan2(cos(xi) * sin(xu), cos(xu))
    # asin loses digits near its poles: the check runs at twice the digits.
    with mp.workdps(2 * mp.dps):
        sine = sin(xi) * sin(xu)
        exact_psi = atan2(cos(xi) * sin(xu), cos(xu))
        for other in (asin(sine), atan(tan(xi) * sin(exact_psi))):
            assert abs(other - beta) < mpf(10) ** -36
    return beta / radians_per_degree, exact360(psi / radians_per_degree + node)


def orbit(inc, mean_longitude, e=0.0):
    """An element set at its epoch: perihelion and node at 0."""
    return [2451545.0, mean_longitude, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            inc, 0, 0, 0, e, 0, 0, 0, 1.0, 0, 0, 0]


INCLINATIONS = [
    ("90.0", "exactly polar"),
    (repr(math.nextafter(90.0, 100.0)), "one double above 90"),
    (repr(math.nextafter(90.0, 0.0)), "one double below 90"),
    ("90.0000000000001", "1e-13 above 90"),
    ("89.9999999999", "1e-10 below 90"),
    ("89.9999999", "1e-7 below 90"),
    ("90.0000001", "1e-7 above 90"),
    ("90.0001", "1e-4 above 90"),
    ("89.2", "inside the polar band, near its edge"),
    ("90.85", "inside the polar band, retrograde, near its edge"),
    ("89.0", "outside the polar band: the arc tangent of tan i sin psi"),
    ("91.0", "outside the polar band, retrograde"),
    ("270.0", "the same plane turned over"),
    ("269.9999999", "1e-7 below 270"),
    ("-90.0", "minus 90"),
    ("450.0", "90 plus a turn"),
]
MEAN_LONGITUDES = [
    ("1e-9", "u near 0"),
    ("30.0", "u 30"),
    ("89.99999", "u near 90: near the pole"),
    ("90.0", "u 90"),
    ("179.9999999", "u just below 180"),
    ("180.0", "u 180, where psi is near pi"),
    ("180.0000001", "u just above 180"),
    ("250.0", "u 250"),
    ("359.9999999", "u just below 360"),
]

# (1) Ceres's line with i = 90: M, argument of perihelion, node, i, e, n
# (degrees a day), a; epoch 2020-05-31 (JD 2459000.5).  L and the longitude
# of perihelion as the element file has them: M + (argument + node) and
# argument + node, in doubles; L moves 36525 n degrees a century.
CERES_M, CERES_ARGUMENT, CERES_NODE = 162.68631, 73.73161, 80.28698
CERES_PERIHELION = CERES_ARGUMENT + CERES_NODE
POLAR_CERES = [2459000.5,
               CERES_M + CERES_PERIHELION, 36525 * 0.21406009, 0, 0,
               CERES_PERIHELION, 0, 0, 0,
               CERES_NODE, 0, 0, 0,
               90.0, 0, 0, 0,
               0.0775571, 0, 0, 0,
               2.7676569, 0, 0, 0]
TABLE_DATES = [2459000.5, 2459050.5, 2459100.5, 2459150.5]


def number(x):
    return nstr(x, 20, min_fixed=-50, max_fixed=50)


if __name__ == "__main__":
    print("// i, L, beta, lambda, why")
    for inc_text, inc_why in INCLINATIONS:
        for l_text, l_why in MEAN_LONGITUDES:
            u, node, inc = argument_of_latitude(orbit(float(inc_text), float(l_text)), 2451545.0)
            beta, lam = latitude_longitude(inc, u, node)
            print('{%s, %s, %s, %s, "%s, %s"},' % (inc_text, l_text, number(beta), number(lam),
                                                   inc_why, l_why))
    print("// the polar Ceres: jd, beta, lambda")
    for jd in TABLE_DATES:
        u, node, inc = argument_of_latitude(POLAR_CERES, jd)
        beta, lam = latitude_longitude(inc, u, node)
        print("{%r, %s, %s}," % (jd, number(beta), number(lam)))
