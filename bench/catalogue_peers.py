#!/usr/bin/python3
"""The peers' time per body on the bodies of a catalogue, for
bench/catalogue.sh.

    catalogue_peers.py CATALOGUE BODIES SKYFIELD_BODIES JD_UTC

PyEphem: an EllipticalBody per line with the line's elements (read here,
not timed), then the timed loop: compute() at the date, a_ra, a_dec and mag
read.  Skyfield: a KeplerOrbit per line (skyfield.data.mpc.mpcorb_orbit),
then the timed loop of one heliocentric position each (its geocentric
observe() needs a planetary ephemeris file that Debian does not ship).
Prints "pyephem US" and "skyfield US", microseconds a body, the best of
three loops.
"""
import io
import math
import sys
import time

import ephem
from skyfield.api import load
from skyfield.constants import GM_SUN_Pitjeva_2005_km3_s2 as GM_SUN
from skyfield.data import mpc

BASE62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def orbit_lines(path, count):
    lines = []
    with open(path, encoding="ascii") as catalogue:
        past_header = False
        for line in catalogue:
            if not past_header:
                past_header = line.startswith("-----")
                continue
            lines.append(line.rstrip("\n"))
            if len(lines) == count:
                break
    return lines


def packed_epoch(text):
    """K26BL -> (2026, 11, 21)."""
    century = {"I": 18, "J": 19, "K": 20}[text[0]]
    return century * 100 + int(text[1:3]), BASE62.index(text[3]), BASE62.index(text[4])


def pyephem_body(line):
    body = ephem.EllipticalBody()
    year, month, day = packed_epoch(line[20:25])
    epoch = ephem.Date((year, month, day))
    body._epoch = epoch
    body._epoch_M = epoch
    body._M = float(line[26:35])
    body._om = float(line[37:46])
    body._Om = float(line[48:57])
    body._inc = float(line[59:68])
    body._e = float(line[70:79])
    body._a = float(line[92:103])
    body._H = float(line[8:13])
    body._G = float(line[14:19])
    return body


def best_of_three(loop, count):
    best = math.inf
    for _ in range(3):
        start = time.perf_counter()
        loop()
        best = min(best, time.perf_counter() - start)
    return best / count * 1e6


def main():
    path, bodies, skyfield_bodies, jd_utc = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), \
        float(sys.argv[4])
    lines = orbit_lines(path, bodies)
    date = ephem.Date(jd_utc - 2415020.0)
    pyephem_bodies = [pyephem_body(line) for line in lines]

    def pyephem_loop():
        for body in pyephem_bodies:
            body.compute(date)
            _ = (body.a_ra, body.a_dec, body.mag)

    print("pyephem %.3f" % best_of_three(pyephem_loop, len(pyephem_bodies)))

    ts = load.timescale(builtin=True)
    t = ts.ut1_jd(jd_utc)
    text = "\n".join(lines[:skyfield_bodies]) + "\n"
    frame = mpc.load_mpcorb_dataframe(io.BytesIO(text.encode("ascii")))
    orbits = [mpc.mpcorb_orbit(row, ts, GM_SUN) for _, row in frame.iterrows()]

    def skyfield_loop():
        for orbit in orbits:
            _ = orbit.at(t).position.au

    print("skyfield %.3f" % best_of_three(skyfield_loop, len(orbits)))


main()
