"""orbpos-sky -H, the horizontal columns, against two peers.

    /usr/bin/python3 tests/sky/horizontal_check.py ORBPOS_SKY ORBPOS_IMPORT

Airless: for Ceres (from its Minor Planet Center line) and a body 0.004 au
from the Earth, seen from sites at 0, 45 and 70 degrees north and 35 south,
at dates over a day, the astrometric place orbpos-sky writes is given to
PyEphem 4.1 as a fixed body of J2000, and PyEphem's Observer (pressure 0:
no refraction) turns it to altitude and azimuth: within 1" of orbpos-sky's
columns (PyEphem adds the annual aberration and nutation itself, leaves out
the diurnal aberration, 0.3" at most, and the Sun's deflection).

The same from the apparent place (-a): within 0.05" of the astrometric
place's (the Sun's deflection and the aberration there are those of the
body's own distance, not of a distant source).

Refracted: orbpos-sky -R P,T against ERFA's eraAtco13 (python3-erfa) called
on the same astrometric place, site, UTC, UT1-UTC and air: within 0.01".

The airmass column against Pickering's formula (2002) evaluated here from
the refracted altitude of eraAtco13 through the standard air: within 1e-6,
and empty exactly where that altitude is below 0.
"""
import math
import os
import subprocess
import sys
import tempfile
import warnings

import ephem
import erfa

CERES = ("00001    3.4   0.15 K205V 162.68631   73.73161   80.28698   10.58862  0.0775571  "
         "0.21406009   2.7676569  0 MPO492748  6751 115 1801-2019 0.60 M-v 30h Williams   "
         "0000      (1) Ceres              20190915")
PASS = "".join("%r\n" % float(v) for v in [
    2461394.5, 95.7, 13119.285749149798, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 2, 0, 0, 0, 0.5, 0, 0,
    0, 1.96, 0, 0, 0])
SITES = [(10.0, 0.0, 0.0), (-70.7, 45.0, 1200.0), (25.0, 70.0, 100.0), (150.0, -35.0, 600.0)]
BODIES = [("ceres", ["2020-05-31T00:00", "2020-05-31T06:00", "2020-05-31T13:30",
                     "2020-05-31T19:45"]),
          ("pass", ["2027-01-01T00:00", "2027-01-01T07:00", "2027-01-01T12:00",
                    "2027-01-01T17:30"])]
DUT1 = 0.3
AIR = (1000.0, 5.0)  # hPa, degrees C; dry, 0.55 micrometres
STANDARD = (1013.25, 15.0)
WORST = {"apparent": 0.0, "airless": 0.0, "refracted": 0.0, "airmass": 0.0}
# ERFA's table of leap seconds ends in 2017; its warning of a later year is
# the same for both sides.
warnings.filterwarnings("ignore", module="erfa")


def sky_row(binary, directory, args):
    done = subprocess.run([binary] + args, cwd=directory, capture_output=True, text=True,
                          check=True)
    lines = done.stdout.splitlines()
    header = lines[0][2:].split("\t")
    values = [float(x) if x else None for x in lines[1].split("\t")]
    return dict(zip(header, values))


def pickering(h):
    return 1 / math.sin(math.radians(h + 244 / (165 + 47 * h**1.1)))


def utc_parts(date):
    y, mo, rest = date.split("-")
    d, hm = rest.split("T")
    hh, mm = hm.split(":")
    return erfa.dtf2d("UTC", int(y), int(mo), int(d), int(hh), int(mm), 0.0)


def arcsec_between(az1, alt1, az2, alt2):
    d_az = ((az1 - az2 + 180) % 360 - 180) * math.cos(math.radians(alt1))
    return math.hypot(d_az, alt1 - alt2) * 3600


def check(sky, directory, body, date, site, failures):
    site_text = "%r,%r,%r" % site
    base = ["-u", str(DUT1), "-s", site_text, body, date]
    airless = sky_row(sky, directory, ["-H"] + base)
    refracted = sky_row(sky, directory, ["-H", "-R", "%r,%r" % AIR] + base)
    apparent_mode = sky_row(sky, directory, ["-a", "-H"] + base)
    ra, dec = airless["RA (deg)"], airless["Dec (deg)"]
    where = f"{body} {date} {site}"

    star = ephem.FixedBody()
    star._ra, star._dec, star._epoch = math.radians(ra), math.radians(dec), ephem.J2000
    observer = ephem.Observer()
    observer.lon, observer.lat, observer.elevation = str(site[0]), str(site[1]), site[2]
    observer.pressure = 0
    observer.date = ephem.Date(date.replace("-", "/").replace("T", " ")) + DUT1 / 86400
    star.compute(observer)
    off = arcsec_between(airless["azimuth (deg)"], airless["altitude (deg)"],
                         math.degrees(star.az), math.degrees(star.alt))
    WORST["airless"] = max(WORST["airless"], off)
    # From the apparent place (-a) the same horizontal place, within the
    # deflection's and aberration's approximations for a distant source.
    off_a = arcsec_between(airless["azimuth (deg)"], airless["altitude (deg)"],
                           apparent_mode["azimuth (deg)"], apparent_mode["altitude (deg)"])
    WORST["apparent"] = max(WORST["apparent"], off_a)
    if off_a > 0.05:
        failures.append(f"{where}: from the apparent place {off_a:.4f}\" away")
    if off > 1.0:
        failures.append(f"{where}: airless {off:.3f}\" from PyEphem")

    u1, u2 = utc_parts(date)
    lon, lat, h = (math.radians(site[0]), math.radians(site[1]), site[2])
    aob, zob, hob, _, _, _ = erfa.atco13(math.radians(ra), math.radians(dec), 0, 0, 0, 0, u1, u2,
                                      DUT1, lon, lat, h, 0, 0, AIR[0], AIR[1], 0, 0.55)
    off = arcsec_between(refracted["azimuth (deg)"], refracted["altitude (deg)"],
                         math.degrees(aob), 90 - math.degrees(zob))
    d_hour = abs((refracted["hour angle (deg)"] - math.degrees(hob) + 180) % 360 - 180) * 3600
    WORST["refracted"] = max(WORST["refracted"], off, d_hour)
    if off > 0.01 or d_hour > 0.01:
        failures.append(f"{where}: refracted {off:.4f}\" from eraAtco13, hour angle {d_hour}\"")

    _, zstd, _, _, _, _ = erfa.atco13(math.radians(ra), math.radians(dec), 0, 0, 0, 0, u1, u2,
                                   DUT1, lon, lat, h, 0, 0, STANDARD[0], STANDARD[1], 0, 0.55)
    apparent = 90 - math.degrees(zstd)
    mass = airless["airmass"]
    if apparent < 0:
        if mass is not None:
            failures.append(f"{where}: airmass {mass} below the horizon ({apparent})")
    elif mass is not None:
        WORST["airmass"] = max(WORST["airmass"], abs(mass - pickering(apparent)))
    if apparent >= 0 and (mass is None or abs(mass - pickering(apparent)) > 1e-6):
        failures.append(f"{where}: airmass {mass} against {pickering(apparent)}")
    return apparent


def main():
    sky, importer = sys.argv[1], sys.argv[2]
    failures = []
    altitudes = []
    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([importer], input=CERES + "\n", cwd=directory, capture_output=True,
                       text=True, check=True)
        with open(os.path.join(directory, "PASS.KPL"), "w") as f:
            f.write(PASS)
        for body, dates in BODIES:
            for date in dates:
                for site in SITES:
                    altitudes.append(check(sky, directory, body, date, site, failures))
    # The cases see the bodies both above and below the horizon.
    if min(altitudes) > 0 or max(altitudes) < 0:
        failures.append(f"altitudes only from {min(altitudes)} to {max(altitudes)}")
    for failure in failures:
        print(failure)
    print("worst: airless %.3f\" from PyEphem, refracted %.5f\" from eraAtco13, airmass %.2g, "
          "-a %.4f\"" % (WORST["airless"], WORST["refracted"], WORST["airmass"],
                         WORST["apparent"]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
