"""orbpos-sky on a file made by orbpos-import, against PyEphem 4.1 on the
same Minor Planet Center line (an EllipticalBody with the line's elements,
equinox J2000): its astrometric place (a_ra, a_dec) against orbpos-sky's
default, its apparent place of date (ra, dec) against orbpos-sky -a, the
difference of the two places (aberration, precession and nutation), the
distance and the H, G magnitude.

    /usr/bin/python3 tests/sky/pyephem_check.py ORBPOS_SKY ORBPOS_IMPORT

PyEphem's Earth is its own planetary theory, good to about an arcsecond, so
the places must agree to 1"; the correction from the astrometric to the
apparent place, 20" of aberration and 0.3 degrees of precession and
nutation, to 0.5"; Delta to 1e-5 au and the magnitude within PyEphem's
two decimals (0.01).

Then, for a body that passes 0.004 au from the Earth in the first days of
2027 (constant elements, written here), the shift of its apparent place
from the geocentre to three sites (the parallax, 800" to 2200" here):
orbpos-sky -a -s against PyEphem's Observer (no refraction), to 0.1% of the
shift plus 0.1" (PyEphem's own figure of the Earth and its clock).
"""
import math
import os
import subprocess
import sys
import tempfile

import ephem

CERES = ("00001    3.4   0.15 K205V 162.68631   73.73161   80.28698   10.58862  0.0775571  "
         "0.21406009   2.7676569  0 MPO492748  6751 115 1801-2019 0.60 M-v 30h Williams   "
         "0000      (1) Ceres              20190915")
DATES = ["2020-05-31", "2020-06-20T06:00", "2020-07-10", "2020-04-15T21:30"]


def sky_row(binary, directory, args):
    done = subprocess.run([binary] + args, cwd=directory, capture_output=True, text=True,
                          check=True)
    return [float(x) if x else None for x in done.stdout.splitlines()[1].split("\t")]


def ceres_body():
    body = ephem.EllipticalBody()
    body._inc, body._Om, body._om = 10.58862, 80.28698, 73.73161
    body._a, body._e, body._M = 2.7676569, 0.0775571, 162.68631
    body._epoch_M = ephem.Date("2020/5/31")
    body._epoch = ephem.Date("2000/1/1.5")
    body._H, body._G = 3.4, 0.15
    return body


GAUSS_K = 0.01720209895
PASS_AXIS_AU = 1.96
PASS_SITES = [(10.0, 50.0, 200.0), (-70.7, -30.2, 2200.0), (0.0, 0.0, 0.0)]
PASS_DATES = ["2027-01-01T00:00", "2027-01-01T06:00", "2027-01-01T12:00", "2027-01-02T03:00"]


def pass_file():
    """Perihelion 0.98 au at longitude 100, twelve days after 2026-12-20."""
    rate = GAUSS_K / PASS_AXIS_AU**1.5 * 180 / math.pi * 36525
    values = [2461394.5, 95.7, rate, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 2, 0, 0, 0, 0.5, 0, 0, 0,
              PASS_AXIS_AU, 0, 0, 0]
    return "".join("%r\n" % float(v) for v in values)


def pass_body():
    body = ephem.EllipticalBody()
    body._a, body._e, body._inc = PASS_AXIS_AU, 0.5, 2.0
    body._Om, body._om, body._M = 100.0, 0.0, 355.7
    body._epoch_M = 2461394.5 - 2415020
    body._epoch = 2451545.0 - 2415020
    return body


def check_parallax(sky, directory, failures):
    with open(os.path.join(directory, "PASS.KPL"), "w") as f:
        f.write(pass_file())
    body = pass_body()
    for date in PASS_DATES:
        geocentre = sky_row(sky, directory, ["-a", "pass", date])
        when = date.replace("-", "/").replace("T", " ")
        body.compute(when, epoch=when)
        peer_geocentre = (math.degrees(body.ra), math.degrees(body.dec))
        for site in PASS_SITES:
            observer = ephem.Observer()
            observer.lon, observer.lat, observer.elevation = str(site[0]), str(site[1]), site[2]
            observer.pressure = 0
            observer.date = observer.epoch = when
            body.compute(observer)
            theirs = offset_arcsec(math.degrees(body.ra), math.degrees(body.dec), *peer_geocentre)
            topocentre = sky_row(sky, directory, ["-a", "-s", "%r,%r,%r" % site, "pass", date])
            ours = offset_arcsec(*topocentre[1:3], *geocentre[1:3])
            bound = 1e-3 * math.hypot(*theirs) + 0.1
            if math.hypot(ours[0] - theirs[0], ours[1] - theirs[1]) > bound:
                failures.append(f"{date} {site}: shift {ours} against {theirs}")


def offset_arcsec(ra1, dec1, ra2, dec2):
    d_ra = (ra1 - ra2 + 180) % 360 - 180
    return d_ra * 3600 * math.cos(math.radians(dec1)), (dec1 - dec2) * 3600


def main():
    sky, importer = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([importer], input=CERES + "\n", cwd=directory, capture_output=True,
                       text=True, check=True)
        body = ceres_body()
        for date in DATES:
            body.compute(ephem.Date(date.replace("-", "/").replace("T", " ")))
            astrometric = sky_row(sky, directory, ["ceres", date])
            apparent = sky_row(sky, directory, ["-a", "ceres", date])
            peer_astrometric = (math.degrees(body.a_ra), math.degrees(body.a_dec))
            peer_apparent = (math.degrees(body.ra), math.degrees(body.dec))
            checks = [
                ("astrometric", offset_arcsec(*astrometric[1:3], *peer_astrometric), 1.0),
                ("apparent", offset_arcsec(*apparent[1:3], *peer_apparent), 1.0),
            ]
            ours = offset_arcsec(*apparent[1:3], *astrometric[1:3])
            theirs = offset_arcsec(*peer_apparent, *peer_astrometric)
            checks.append(("correction", (ours[0] - theirs[0], ours[1] - theirs[1]), 0.5))
            for name, (d_ra, d_dec), bound in checks:
                if abs(d_ra) > bound or abs(d_dec) > bound:
                    failures.append(f"{date} {name}: {d_ra:.3f}\" {d_dec:.3f}\" (bound {bound}\")")
            if abs(astrometric[3] - body.earth_distance) > 1e-5:
                failures.append(f"{date} Delta {astrometric[3]} against {body.earth_distance}")
            if astrometric[7] is None or abs(astrometric[7] - body.mag) > 0.01:
                failures.append(f"{date} magnitude {astrometric[7]} against {body.mag}")
        check_parallax(sky, directory, failures)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
