"""orbpos-sky's places of the bodies of the planetary kernel (-b) against
Skyfield's observe() on the same kernel: astrometric (ICRS) and apparent
(true equator and equinox of date), from the geocentre and from sites, the
planets, the Moon and the Sun, at dates spread over 2017-2030 (TT, with
UT1 = TT - 69.184 s there: TAI - UTC = 37 s and -u 0).

    /usr/bin/python3 tests/sky/skyfield_kernel_check.py ORBPOS_SKY KERNEL [--table]

Both read the same Chebyshev records and take TDB from TT by the same
series (USNO Circular 179, eq. 2.6), so what is compared is the chain:
the light-time, the site, the deflection, the aberration and the
orientation.  Three places, each with its bound:
  astrometric   Skyfield's observe(), ICRS: 0.1 mas (measured 0.0017 mas,
                Pluto; the Moon 0.0004 mas).
  apparent      Skyfield's own steps with the Sun as the one deflector, as
                orbpos-sky's chain (ERFA's eraLd, eraAb) takes it: its
                add_deflection(count=1) and add_aberration on its
                astrometric vector, then its matrix t.M to the true equator
                and equinox: 0.1 mas (measured 0.0064 mas, much the same for
                every body and site: the two precession-nutation models,
                ERFA's IAU 2006/2000A with the IAU 2006 adjustments and
                Skyfield's).
  apparent, all deflectors
                Skyfield's apparent(), which also bends the light by
                Jupiter and Saturn and, from a site, by the Earth (for light
                from within some 37 degrees of the nadir, below the
                horizon, too): 0.5 mas from the geocentre (measured 0.12 mas,
                Pluto 0.77 degrees from Jupiter on 2020-07-02) and 10 mas
                from a site (measured 3.8 mas, Venus below the horizon;
                6.6 mas over 2025-2030); physics that
                orbpos-sky leaves out, not a fault of either.
Prints nothing and exits 0 when every place is within its bound; prints
each failure and exits 1 otherwise; --table prints the largest
differences.
"""
import math
import subprocess
import sys

import numpy
from skyfield import relativity
from skyfield.api import load, load_file, wgs84
from skyfield.functions import mxv

MAS_PER_RADIAN = 180 / math.pi * 3600e3
CHAIN_MAS = 0.1
# Skyfield's own apparent(), which bends the light by Jupiter and Saturn
# too, and from a site by the Earth: the geocentre, a site.
ALL_DEFLECTORS_MAS = (0.5, 10.0)

BODIES = ['sun', 'mercury', 'venus', 'moon', 'mars', 'jupiter', 'saturn', 'uranus', 'neptune',
          'pluto', 'ceres', 'vesta']
SKYFIELD_NAME = {'sun': 'sun', 'mercury': 1, 'venus': 2, 'moon': 'moon', 'mars': 4,
                 'jupiter': 5, 'saturn': 6, 'uranus': 7, 'neptune': 8, 'pluto': 9,
                 'ceres': 2000001, 'vesta': 2000004}
# (lon, lat, height): the geocentre, and sites north and south.
SITES = [None, (10.0, 50.0, 200.0), (-70.7, -30.2, 2700.0)]
# TT dates from 2017-03-01, 37 days apart: 80 dates to 2025.
FIRST_TT_JD = 2457813.5
STEP_DAYS = 37
ROWS = 80
DELTA_T_S = 69.184  # TT - UT1 with -u 0 from 2017 on


def angle_mas(a, b):
    """The angle between two unit vectors, mas."""
    cross = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
    dot = sum(x * y for x, y in zip(a, b))
    return math.atan2(math.sqrt(sum(x * x for x in cross)), dot) * MAS_PER_RADIAN


def unit(ra_deg, dec_deg):
    ra, dec = math.radians(ra_deg), math.radians(dec_deg)
    return (math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec))


def sky_rows(binary, kernel, body, site, apparent):
    args = [binary, '-T', 'TT', '-e', kernel]
    if apparent:
        args.append('-a')
    if site is not None:
        args += ['-s', '%r,%r,%r' % site, '-u', '0']
    last = FIRST_TT_JD + STEP_DAYS * (ROWS - 1)
    args += ['-b', body, repr(FIRST_TT_JD), repr(last), repr(STEP_DAYS)]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        if not line.startswith('#'):
            fields = line.split('\t')
            rows.append((float(fields[0]), float(fields[1]), float(fields[2])))
    return rows


def sun_only_apparent(seen, t):
    """Skyfield's apparent place with the Sun as the only deflector, as
    orbpos-sky's chain takes it: its own deflection and aberration steps on
    its own astrometric vector, then its precession-nutation matrix."""
    target = seen.position.au.copy()
    observer = seen.center_barycentric
    relativity.add_deflection(target, observer.position.au, seen._ephemeris, t,
                              numpy.array((False,)), count=1)
    relativity.add_aberration(target, observer.velocity.au_per_d, seen.light_time)
    return mxv(t.M, target)


def unit_of(vector):
    length = math.sqrt(sum(x * x for x in vector))
    return tuple(x / length for x in vector)


def main():
    binary, kernel = sys.argv[1], sys.argv[2]
    table = '--table' in sys.argv[3:]
    ts = load.timescale(delta_t=DELTA_T_S)
    eph = load_file(kernel)
    earth = eph['earth']
    failures = 0
    largest = {}
    for site in SITES:
        observer = earth if site is None else earth + wgs84.latlon(site[1], site[0], site[2])
        for apparent in (False, True):
            for body in BODIES:
                target = eph[SKYFIELD_NAME[body]]
                for tt_jd, ra_deg, dec_deg in sky_rows(binary, kernel, body, site, apparent):
                    t = ts.tt_jd(tt_jd)
                    seen = observer.at(t).observe(target)
                    ours = unit(ra_deg, dec_deg)
                    checks = []
                    if apparent:
                        checks.append(('apparent', unit_of(sun_only_apparent(seen, t)),
                                       CHAIN_MAS))
                        ra, dec, _ = seen.apparent().radec(epoch='date')
                        checks.append(('apparent, all deflectors',
                                       unit(ra._degrees, dec.degrees),
                                       ALL_DEFLECTORS_MAS[site is not None]))
                    else:
                        checks.append(('astrometric', unit_of(seen.position.au), CHAIN_MAS))
                    for what, theirs, bound in checks:
                        mas = angle_mas(ours, theirs)
                        key = ('site' if site else 'geocentre', what, body)
                        if mas / bound > largest.get(key, (0, 0, 0))[1]:
                            largest[key] = (mas, mas / bound, tt_jd)
                        if not mas <= bound:
                            failures += 1
                            print('FAIL: %s %s %s JD %.1f: %.4f mas (bound %.4f mas)'
                                  % (body, what, key[0], tt_jd, mas, bound))
    if table:
        for key in sorted(largest):
            mas, share, jd = largest[key]
            print('%s\t%s\t%s\tlargest %.4f mas\t%.0f%% of its bound\tJD %.1f'
                  % (key[0], key[1], key[2], mas, 100 * share, jd))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
