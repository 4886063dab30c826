"""The same Keplerian positions as orbpos-table, from the Python libraries a
user would pick instead: PyEphem's EllipticalBody, one date at a time, and
Skyfield's Kepler orbit, vectorised over all dates.

    /usr/bin/python3 tests/table/peers.py ephem|skyfield START_JD ROWS STEP_DAYS
    /usr/bin/python3 tests/table/peers.py kpl     (the orbit as an element file)

The orbit is the one of bench/run.sh's constant-element file: Mars's
elements at J2000.0 held fixed, with the mean motion of the Gaussian
constant, in the mean ecliptic and equinox of J2000.  Prints one line per
date: JD, heliocentric ecliptic longitude and latitude (degrees), R (au).
PyEphem gives the heliocentric position at the moment the light seen from
the Earth left the body, so its JD column is that moment: the date less
the light time.
"""
import math
import sys

EPOCH_JD = 2451545.0
MEAN_LONGITUDE = -4.55343205
PERIHELION = -23.94362959
NODE = 49.55953891
INCLINATION = 1.84969142
ECCENTRICITY = 0.09339410
SEMI_MAJOR_AXIS = 1.52371034
GAUSS_K = 0.01720209895  # au^1.5 / day
MEAN_MOTION_DEG = GAUSS_K * 180 / math.pi / SEMI_MAJOR_AXIS**1.5
MEAN_ANOMALY = (MEAN_LONGITUDE - PERIHELION) % 360
PERIHELION_ARGUMENT = (PERIHELION - NODE) % 360
DUBLIN_JD = 2415020.0  # PyEphem counts days from 1899 December 31 12h
LIGHT_DAYS_PER_AU = 499.004783836 / 86400


def with_ephem(jds):
    import ephem

    body = ephem.EllipticalBody()
    body._a = SEMI_MAJOR_AXIS
    body._e = ECCENTRICITY
    body._inc = INCLINATION
    body._Om = NODE
    body._om = PERIHELION_ARGUMENT
    body._M = MEAN_ANOMALY
    body._epoch_M = EPOCH_JD - DUBLIN_JD
    body._epoch = EPOCH_JD - DUBLIN_JD
    rows = []
    for jd in jds:
        body.compute(jd - DUBLIN_JD, epoch=EPOCH_JD - DUBLIN_JD)
        emitted_jd = jd - body.earth_distance * LIGHT_DAYS_PER_AU
        rows.append((emitted_jd, math.degrees(body.hlon), math.degrees(body.hlat),
                     body.sun_distance))
    return rows


def with_skyfield(jds):
    import numpy
    from skyfield.api import load
    from skyfield.keplerlib import _KeplerOrbit, _CONVERT_GM

    ts = load.timescale(builtin=True)
    n_rad = math.radians(MEAN_MOTION_DEG)
    gm_au3_d2 = n_rad**2 * SEMI_MAJOR_AXIS**3
    orbit = _KeplerOrbit._from_mean_anomaly(
        SEMI_MAJOR_AXIS * (1 - ECCENTRICITY**2), ECCENTRICITY, INCLINATION, NODE,
        PERIHELION_ARGUMENT, MEAN_ANOMALY, ts.tt_jd(EPOCH_JD), gm_au3_d2 / _CONVERT_GM, 10, None)
    # No rotation: the positions stay in the frame of the elements.
    position = orbit._at(ts.tt_jd(numpy.array(jds)))[0]
    x, y, z = position
    r = numpy.sqrt(x * x + y * y + z * z)
    lon = numpy.degrees(numpy.arctan2(y, x)) % 360
    lat = numpy.degrees(numpy.arcsin(z / r))
    return list(zip(jds, lon, lat, r))


def element_file():
    rate = 36525 * MEAN_MOTION_DEG  # degrees per Julian century
    values = [EPOCH_JD, MEAN_LONGITUDE, rate, 0, 0, PERIHELION, 0, 0, 0, NODE, 0, 0, 0,
              INCLINATION, 0, 0, 0, ECCENTRICITY, 0, 0, 0, SEMI_MAJOR_AXIS, 0, 0, 0]
    return "# Mars's J2000 elements held fixed, Gaussian mean motion\n" + "".join(
        "%r\n" % float(v) for v in values)


def main():
    if sys.argv[1] == "kpl":
        sys.stdout.write(element_file())
        return
    peer, start, rows, step = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    jds = [start + k * step for k in range(rows)]
    positions = with_ephem(jds) if peer == "ephem" else with_skyfield(jds)
    sys.stdout.write("".join("%.17g %.17g %.17g %.17g\n" % p for p in positions))


main()
