"""orbpos-sky -c's bodies observable from a site (-A, -l, -D) against PyEphem.

    /usr/bin/python3 tests/sky/tonight_check.py ORBPOS_SKY

Four minor planets from their Minor Planet Center lines (epoch 2024-03-31),
two-body (-k), seen from a northern and a southern site at dates of one
night: PyEphem 4.1 computes each body from the same elements, and its
Observer (pressure 0: airless; or the standard air for -R) gives the
altitudes, the elongation from its Sun and the Sun's altitude.  For every
combination of altitude limit, elongation limit and -D, the bodies
orbpos-sky writes are those PyEphem's values pass, all of them ANDed.  A
limit within 0.05 degrees of a value (the peers' models differ by
arcseconds) leaves that combination out; most are not.  Where the Sun is
less than 18 degrees down, -D writes no row and says the Sun's altitude,
within 0.02 degrees of PyEphem's.

With -H, each body's seven more columns against PyEphem's at the same
sites and dates: azimuth and altitude within 0.002 degrees, the Sun's
altitude within 0.002, the Moon's separation within 0.005 (PyEphem's own
lunar theory against the kernel's Moon), its lit fraction within 0.0005
(from PyEphem's Sun and Moon distances and separation), the total motion
within 0.5 % of PyEphem's places a minute either side, and its position
angle within 0.5 degrees (the slowest body moves 0.4"/min).
"""
import itertools
import math
import os
import subprocess
import sys
import tempfile

import ephem

# (1) Ceres to (4) Vesta from MPCORB.DAT of epoch 2024-03-31 (K243V):
# H, G, M, peri, node, incl, e, a.
LINES = [
    "00001    3.34  0.15 K243V 102.95074   73.36090   80.25352   10.58760  0.0790273  "
    "0.21412733   2.7670775  0 E2024-C06  7335 124 1801-2023 0.65 M-v 30k MPCLINUX   0000      "
    "(1) Ceres              20230618",
    "00002    4.12  0.15 K243V  83.32723  310.88725  172.91472   34.92284  0.2303399  "
    "0.21373952   2.7704235  0 E2024-DC2  8902 123 1804-2024 0.59 M-c 28k MPCLINUX   0000      "
    "(2) Pallas             20240223",
    "00003    5.17  0.15 K243V  82.18651  247.77596  169.84069   12.98975  0.2561868  "
    "0.22595087   2.6696851  0 E2024-D99  7520 117 1804-2024 0.63 M-v 3Ek MPCLINUX   0000      "
    "(3) Juno               20240221",
    "00004    3.25  0.15 K243V 223.65556  151.69316  103.70488    7.14391  0.0898971  "
    "0.27168892   2.3609571  0 E2024-DA5  7607 111 1821-2024 0.63 M-p 18k MPCLINUX   0000      "
    "(4) Vesta              20240221",
]
EPOCH = "2024/3/31"  # K243V, TT; PyEphem takes it as its own date, 69 s apart
SITES = [(10.0, 50.0, 200.0), (-70.7, -30.2, 2200.0)]
DATES = ["2024-03-31T18:00", "2024-03-31T19:15", "2024-03-31T20:00", "2024-03-31T22:00", "2024-04-01T03:00", "2024-04-01T08:00"]
ALTITUDES = [None, -10.0, 0.0, 20.0, 40.0]
ELONGATIONS = [None, 80.0, 100.0, 120.0]
MARGIN_DEG = 0.05


def body_of(line):
    body = ephem.EllipticalBody()
    body.name = line[166:194].strip()
    body._H, body._G = float(line[8:13]), float(line[14:19])
    body._M, body._om, body._Om = float(line[26:35]), float(line[37:46]), float(line[48:57])
    body._inc, body._e, body._a = float(line[59:68]), float(line[70:79]), float(line[92:103])
    body._epoch_M = EPOCH
    body._epoch = "2000/1/1.5"
    return body


def peer_values(site, date, refracted):
    observer = ephem.Observer()
    observer.lon, observer.lat, observer.elevation = str(site[0]), str(site[1]), site[2]
    observer.date = ephem.Date(date.replace("-", "/").replace("T", " "))
    observer.pressure = 1013.25 if refracted else 0
    observer.temp = 15
    sun = ephem.Sun()
    sun.compute(observer)
    values = {}
    for line in LINES:
        body = body_of(line)
        body.compute(observer)
        elongation = math.degrees(ephem.separation((body.ra, body.dec), (sun.ra, sun.dec)))
        values[body.name] = (math.degrees(body.alt), elongation)
    airless = ephem.Observer()
    airless.lon, airless.lat, airless.elevation = observer.lon, observer.lat, site[2]
    airless.date, airless.pressure = observer.date, 0
    sun.compute(airless)
    return values, math.degrees(sun.alt)


def rows(sky, directory, args):
    done = subprocess.run([sky, "-k"] + args, cwd=directory, capture_output=True, text=True)
    names = [line.split("\t")[0] for line in done.stdout.splitlines()[1:]]
    return done.returncode, names, done.stderr


# The -H columns' worst departures from PyEphem's: degrees, the fraction,
# and the motion's share of itself.
WORST = {"az/alt": 0.0, "sun": 0.0, "moon separation": 0.0, "illuminated": 0.0,
         "motion": 0.0, "pa": 0.0}
BOUNDS = {"az/alt": 0.002, "sun": 0.002, "moon separation": 0.005, "illuminated": 0.0005,
          "motion": 0.005, "pa": 0.5}


def check_columns(sky, directory, site, date, failures):
    """-H's columns of each body against PyEphem's: the airless horizontal
    place, the Sun's altitude, the Moon's topocentric separation and lit
    fraction, and the motion from its places a minute apart."""
    done = subprocess.run([sky, "-k", "-H", "-s", "%r,%r,%r" % site, "-c", "cat.txt", date],
                          cwd=directory, capture_output=True, text=True)
    lines = done.stdout.splitlines()
    header = lines[0][2:].split("\t")
    observer = ephem.Observer()
    observer.lon, observer.lat, observer.elevation = str(site[0]), str(site[1]), site[2]
    observer.pressure = 0
    start = ephem.Date(date.replace("-", "/").replace("T", " "))
    observer.date = start
    sun, moon = ephem.Sun(), ephem.Moon()
    sun.compute(observer)
    moon.compute(observer)
    # The Moon's lit fraction (1 + cos i) / 2 from its phase angle i at the
    # site: from the Sun's and the Moon's distances and their separation.
    elongation = ephem.separation(moon, sun)
    sun_au, moon_au = sun.earth_distance, moon.earth_distance
    phase = math.atan2(sun_au * math.sin(elongation), moon_au - sun_au * math.cos(elongation))
    lit = (1 + math.cos(phase)) / 2
    for line in lines[1:]:
        row = dict(zip(header, line.split("\t")))
        name = row["designation"]
        body = body_of(LINES[[body_of(x).name for x in LINES].index(name)])
        body.compute(observer)
        offs = {
            "az/alt": max(abs((float(row["azimuth (deg)"]) - math.degrees(body.az) + 180) % 360
                              - 180) * math.cos(body.alt),
                          abs(float(row["altitude (deg)"]) - math.degrees(body.alt))),
            "sun": abs(float(row["Sun altitude (deg)"]) - math.degrees(sun.alt)),
            "moon separation": abs(float(row["Moon separation (deg)"]) -
                                   math.degrees(ephem.separation(body, moon))),
            "illuminated": abs(float(row["Moon illuminated"]) - lit),
        }
        # The motion from PyEphem's topocentric places a minute either side
        # (its apparent ones: their nutation and aberration change by
        # microarcseconds over two minutes).
        places = []
        for minutes in (-1, 1):
            observer.date = start + minutes / 1440
            body.compute(observer)
            places.append((body.ra, body.dec))
        observer.date = start
        (ra0, dec0), (ra1, dec1) = places
        d_ra = ((ra1 - ra0 + math.pi) % (2 * math.pi) - math.pi) * math.cos((dec0 + dec1) / 2) / 2
        d_dec = (dec1 - dec0) / 2
        rate = math.degrees(math.hypot(d_ra, d_dec)) * 3600
        pa = math.degrees(math.atan2(d_ra, d_dec)) % 360
        offs["motion"] = abs(float(row['motion ("/min)']) / rate - 1)
        offs["pa"] = abs((float(row["motion PA (deg)"]) - pa + 180) % 360 - 180)
        for key, off in offs.items():
            WORST[key] = max(WORST[key], off)
            if off > BOUNDS[key]:
                failures.append(f"{site} {date} {name}: {key} {off} from PyEphem's")


def main():
    sky = sys.argv[1]
    failures = []
    checked = 0
    left_out = 0
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "cat.txt"), "w") as out:
            out.write("\n".join(LINES) + "\n")
        for site, date, refracted in itertools.product(SITES, DATES, [False, True]):
            values, sun_altitude = peer_values(site, date, refracted)
            for altitude, elongation, dark in itertools.product(ALTITUDES, ELONGATIONS,
                                                                [False, True]):
                if refracted and altitude is None:
                    continue
                near = [v for v in values.values()
                        if (altitude is not None and abs(v[0] - altitude) < MARGIN_DEG) or
                        (elongation is not None and abs(v[1] - elongation) < MARGIN_DEG)]
                if near or (dark and abs(sun_altitude + 18) < MARGIN_DEG):
                    continue
                args = ["-s", "%r,%r,%r" % site]
                if altitude is not None:
                    args += ["-A", repr(altitude)]
                    if refracted:
                        args += ["-R", "standard"]
                if elongation is not None:
                    args += ["-l", repr(elongation)]
                if dark:
                    args.append("-D")
                status, names, err = rows(sky, directory, args + ["-c", "cat.txt", date])
                sky_dark = sun_altitude <= -18
                expected = [name for name, (h, e) in values.items()
                            if (altitude is None or h >= altitude) and
                            (elongation is None or e >= elongation) and (not dark or sky_dark)]
                where = f"{site} {date} {' '.join(args)}"
                checked += 1
                left_out += len(LINES) - len(expected)
                if status != 0 or names != expected:
                    failures.append(f"{where}: status {status}, {names}, PyEphem {expected}: "
                                    f"{err}")
                if dark and not sky_dark:
                    said = err.splitlines()[0] if err else ""
                    prefix = "orbpos-sky: the sky is not dark at the date: the Sun's altitude is "
                    if not said.startswith(prefix) or not said.endswith(" degrees, above -18"):
                        failures.append(f"{where}: the note {said!r}")
                    else:
                        value = float(said[len(prefix):].split(" ")[0])
                        if abs(value - sun_altitude) > 0.02:
                            failures.append(f"{where}: the Sun at {value}, PyEphem "
                                            f"{sun_altitude:.3f}")
        for site, date in itertools.product(SITES, DATES):
            check_columns(sky, directory, site, date, failures)
    print(f"{checked} combinations checked, {left_out} bodies left out in them")
    print("-H columns, worst: " + ", ".join(f"{k} {v:.3g}" for k, v in WORST.items()))
    if checked < 200 or left_out < 100:
        failures.append("too few combinations decide anything")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
