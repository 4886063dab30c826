"""orbpos on files made by orbpos-import, against Skyfield's reading of the
same Minor Planet Center lines (skyfield.data.mpc) and its Kepler orbits.

    /usr/bin/python3 tests/import/skyfield_check.py ORBPOS ORBPOS_IMPORT

Skyfield is given the gravitational parameter that reproduces the motion
orbpos-import puts in the file: for a minor planet the line's own daily
motion n with its semi-major axis a (GM = n^2 a^3), for a comet the
Gaussian constant (GM = k^2).  At the epoch and 100 days either side,
longitude (times cos latitude) and latitude must agree to 0.01 arcsecond
and R to 1e-9 au.
"""
import io
import math
import os
import subprocess
import sys
import tempfile

from skyfield.api import load
from skyfield.data import mpc
from skyfield.framelib import ecliptic_J2000_frame
from skyfield.keplerlib import _CONVERT_GM

MINOR_PLANET = ("00001    3.4   0.15 K205V 162.68631   73.73161   80.28698   10.58862  0.0775571  "
                "0.21406009   2.7676569  0 MPO492748  6751 115 1801-2019 0.60 M-v 30h Williams   "
                "0000      (1) Ceres              20190915")
COMET = ("    CJ95O010  1997 03 29.6333  0.916241  0.994928  130.6448  283.3593   88.9908  20200224  "
         "-2.0  4.0  C/1995 O1 (Hale-Bopp)                                    MPC106342")
GAUSS_K = 0.01720209895


def orbpos_position(orbpos, directory, name, jd):
    out = subprocess.run([orbpos, name, repr(jd) + "E"], cwd=directory, check=True,
                         capture_output=True, text=True).stdout.split()
    return [float(v) for v in out[1:]]  # longitude, latitude, R


def skyfield_position(orbit, ts, jd):
    position = orbit.at(ts.tt_jd(jd))
    lat, lon, distance = position.frame_latlon(ecliptic_J2000_frame)
    return [lon.degrees, lat.degrees, distance.au]


def main():
    orbpos, importer = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    ts = load.timescale(builtin=True)
    directory = tempfile.mkdtemp()
    lines = os.path.join(directory, "lines.txt")
    with open(lines, "w") as f:
        f.write(MINOR_PLANET + "\n" + COMET + "\n")
    written = subprocess.run([importer, "-d", directory, lines], check=True, capture_output=True,
                             text=True).stdout
    assert written == "CERES.KPL\t(1) Ceres\nC1995O1.KPL\tC/1995 O1 (Hale-Bopp)\n", written

    row = mpc.load_mpcorb_dataframe(io.BytesIO((MINOR_PLANET + "\n").encode())).iloc[0]
    n = math.radians(row.mean_daily_motion_degrees)
    ceres = mpc.mpcorb_orbit(row, ts, n * n * row.semimajor_axis_au**3 / _CONVERT_GM)
    comet_row = mpc.load_comets_dataframe(io.BytesIO((COMET + "\n").encode())).iloc[0]
    hale_bopp = mpc.comet_orbit(comet_row, ts, GAUSS_K**2 / _CONVERT_GM)
    bodies = (("ceres", ceres, 2459000.5), ("c1995o1", hale_bopp, 2458903.5))

    ok = True
    for name, orbit, epoch in bodies:
        for days in (-100, 0, 100):
            ours = orbpos_position(orbpos, directory, name, epoch + days)
            theirs = skyfield_position(orbit, ts, epoch + days)
            d_lon = ((ours[0] - theirs[0] + 180) % 360 - 180) * math.cos(math.radians(theirs[1]))
            d_lon, d_lat, d_r = abs(d_lon) * 3600, abs(ours[1] - theirs[1]) * 3600, abs(ours[2] - theirs[2])
            print('%-8s %+4d days: longitude %.2e", latitude %.2e", R %.2e au' % (name, days, d_lon, d_lat, d_r))
            ok = ok and d_lon <= 0.01 and d_lat <= 0.01 and d_r <= 1e-9
    for leftover in os.listdir(directory):
        os.remove(os.path.join(directory, leftover))
    os.rmdir(directory)
    sys.exit(0 if ok else 1)


main()
