#!/usr/bin/python3
"""orbpos-sky's catalogue mode against brute force and against Skyfield.

    catalogue_field_check.py ORBPOS_SKY MAKE_CATALOGUE

1. Field queries on a synthetic catalogue of 20,000 bodies: the bodies that
   -r returns are exactly those of the whole listing (no -r) whose places
   lie within the radius by the haversine formula computed here; the
   sexagesimal form of a field selects the same bodies as the degrees; -m
   keeps exactly the listed bodies at or brighter than the limit; every
   row a query keeps is the whole listing's row, byte for byte.
2. Comets on parabolic and hyperbolic orbits: the r column equals the
   heliocentric distance of Skyfield's KeplerOrbit of the same line
   (skyfield.data.mpc.comet_orbit) at the date less the light-time of the
   row, to 1e-9 of r.
Silent on success; exits 1 with the differences otherwise.
"""
import io
import math
import os
import subprocess
import sys
import tempfile

from skyfield.api import load
from skyfield.constants import GM_SUN_Pitjeva_2005_km3_s2 as GM_SUN
from skyfield.data import mpc

DATE = "2026-12-20"
DATE_TT_JD = 2461394.5 + 69.184 / 86400.0  # 0h UTC; TT - UTC = 69.184 s

# CometEls lines: C/2015 A2 (PANSTARRS) as published (e = 1); a hyperbolic
# orbit with the elements of C/2019 Q4 (Borisov) from JPL's solution
# (q 2.006548, e 3.356633), written in the same layout; C/1995 O1
# (Hale-Bopp) as published.
COMETS = [
    "    CK15A020  2015 08  1.8353  5.341055  1.000000  208.8369  258.5042  109.1696"
    "            10.5  4.0  C/2015 A2 (PANSTARRS)                                    MPC 93587",
    "    CK19Q040  2019 12  8.5488  2.006548  3.356633  209.1246  308.1481   44.0526"
    "            12.0  4.0  C/2019 Q4 (Borisov)                                      MPC119999",
    "    CJ95O010  1997 03 29.6333  0.916241  0.994928  130.6448  283.3593   88.9908  20200224"
    "  -2.0  4.0  C/1995 O1 (Hale-Bopp)                                    MPC106342",
]

failures = []


def run(sky, args):
    # Two-body (-k): the queries select from the places whichever they are,
    # and Skyfield's KeplerOrbit is the two-body motion.
    result = subprocess.run([sky, "-k"] + args, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        failures.append("%s: status %d: %s" % (" ".join(args), result.returncode, result.stderr))
    rows = []
    for line in result.stdout.splitlines():
        if line.startswith("#"):
            continue
        columns = line.split("\t")
        rows.append(columns)
    return rows


def haversine_deg(ra1, dec1, ra2, dec2):
    ra1, dec1, ra2, dec2 = (math.radians(v) for v in (ra1, dec1, ra2, dec2))
    h = math.sin((dec2 - dec1) / 2) ** 2 + \
        math.cos(dec1) * math.cos(dec2) * math.sin((ra2 - ra1) / 2) ** 2
    return math.degrees(2 * math.asin(min(1.0, math.sqrt(h))))


def sexagesimal(value, hours):
    if hours:
        value /= 15.0
    sign = "-" if value < 0 else ("" if hours else "+")
    # Whole microseconds (of time or of arc), carried in integers.
    units = round(abs(value) * 3600e6)
    whole, rest = divmod(units, 3600 * 10**6)
    minutes, micro = divmod(rest, 60 * 10**6)
    return "%s%02d:%02d:%02d.%06d" % (sign, whole, minutes, micro // 10**6, micro % 10**6)


def check_fields(sky, catalogue):
    listing = run(sky, ["-c", catalogue, DATE])
    places = {row[0]: (float(row[2]), float(row[3]), row[8]) for row in listing}
    whole_rows = {row[0]: row for row in listing}

    def same_rows(what, rows):
        # A query keeps rows; it never changes one.
        changed = [row[0] for row in rows if whole_rows.get(row[0]) != row]
        if changed:
            failures.append("%s: rows unlike the whole listing's: %r" % (what, changed[:5]))

    if len(places) != 20000:
        failures.append("the whole listing has %d bodies, not 20000" % len(places))
    fields = [(float(listing[7][2]), float(listing[7][3]), 5.0),
              (float(listing[911][2]), float(listing[911][3]), 12.5),
              (359.5, -10.0, 4.0),   # across RA 0
              (120.0, 89.0, 3.0),    # around the pole
              (200.0, -20.0, 60.0),  # a wide one
              (10.0, 10.0, 0.05)]    # a small one, perhaps empty
    for ra, dec, radius in fields:
        wanted = {name for name, (r, d, _) in places.items()
                  if haversine_deg(ra, dec, r, d) <= radius}
        near_edge = [name for name, (r, d, _) in places.items()
                     if abs(haversine_deg(ra, dec, r, d) - radius) < 1e-9]
        if near_edge:
            failures.append("field %r: bodies on the edge to 1e-9 deg: %r" % ((ra, dec), near_edge))
        for form in ("%r,%r,%r" % (ra, dec, radius),
                     "%s,%s,%r" % (sexagesimal(ra, True), sexagesimal(dec, False), radius)):
            rows = run(sky, ["-r", form, "-c", catalogue, DATE])
            same_rows("field " + form, rows)
            got = {row[0] for row in rows}
            if got != wanted:
                failures.append("field %s: %d bodies, brute force %d; only in -r: %r, "
                                "only in brute force: %r" % (form, len(got), len(wanted),
                                                             sorted(got - wanted)[:5],
                                                             sorted(wanted - got)[:5]))
    for limit in (15.5, 19.0):
        wanted = {name for name, (_, _, mag) in places.items() if mag and float(mag) <= limit}
        rows = run(sky, ["-m", repr(limit), "-c", catalogue, DATE])
        same_rows("-m %r" % limit, rows)
        got = {row[0] for row in rows}
        if got != wanted or not got:
            failures.append("-m %r: %d bodies, brute force %d" % (limit, len(got), len(wanted)))


def check_open_orbits(sky, directory):
    path = os.path.join(directory, "comets.txt")
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(COMETS) + "\n")
    rows = run(sky, ["-c", path, DATE])
    if len(rows) != len(COMETS):
        failures.append("comets: %d rows for %d lines" % (len(rows), len(COMETS)))
        return
    ts = load.timescale(builtin=True)
    frame = mpc.load_comets_dataframe(io.BytesIO(("\n".join(COMETS) + "\n").encode("ascii")))
    for (_, comet), row in zip(frame.iterrows(), rows):
        orbit = mpc.comet_orbit(comet, ts, GM_SUN)
        light_time_days = float(row[11]) / 1440.0
        position = orbit.at(ts.tt_jd(DATE_TT_JD - light_time_days)).position.au
        r = math.sqrt(sum(v * v for v in position))
        if abs(r - float(row[5])) > 1e-9 * r:
            failures.append("%s: r %s, Skyfield %.15g" % (row[0], row[5], r))


def main():
    sky, generator = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as directory:
        catalogue = os.path.join(directory, "catalogue.dat")
        subprocess.run([sys.executable, generator, catalogue, "20000", "29"], check=True)
        check_fields(sky, catalogue)
        check_open_orbits(sky, directory)
    if failures:
        print("\n".join(failures))
        sys.exit(1)


main()
