"""Checks that the peers of tests/table/peers.py compute the same positions as
orbpos-table, to the peers' precision, so that their timings are of the
same work.

    /usr/bin/python3 tests/table/compare_peers.py ORBPOS_TABLE ROWS

Skyfield's Kepler orbit is held to 1e-9 degrees and 1e-12 au.  PyEphem
gives the longitude in the equinox of the date, at the moment the light
left the body: orbpos is asked for that moment, and the general precession
from J2000 (5028.796195" T + 1.1054348" T^2, T in Julian centuries) is added
to its longitude.  What remains is PyEphem's own precision (elements kept
in single precision, arcsecond-level reductions) and, in latitude, the
ecliptic of the date, which is not rotated here: measured 1.6" in
longitude, 1.1" in latitude and 1.0e-6 au over 1000 days from J2000, and
held to 3", 2" and 2e-6 au.
"""
import os
import subprocess
import sys
import tempfile

START_JD = 2451545.0
PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers.py")


def orbpos_rows(table, file, jds):
    rows = []
    for jd in jds:
        text = subprocess.run([table, file, repr(jd), repr(jd), "1"], check=True,
                              capture_output=True, text=True).stdout.splitlines()[1]
        rows.append([float(v) for v in text.split("\t")])
    return rows


def peer_rows(peer, rows):
    text = subprocess.run(["/usr/bin/python3", PEERS, peer, repr(START_JD), str(rows), "1"],
                          check=True, capture_output=True, text=True).stdout
    return [[float(v) for v in line.split()] for line in text.splitlines()]


def worst(peer_sample, ours, precess):
    lon = lat = radius = 0.0
    for (jd, p_lon, p_lat, p_r), (_, _, o_lon, o_lat, o_r) in zip(peer_sample, ours):
        t = (jd - START_JD) / 36525
        shift = (5028.796195 * t + 1.1054348 * t * t) / 3600 if precess else 0.0
        d_lon = (p_lon - o_lon - shift + 180) % 360 - 180
        lon, lat, radius = max(lon, abs(d_lon)), max(lat, abs(p_lat - o_lat)), max(radius, abs(p_r - o_r))
    return lon * 3600, lat * 3600, radius


def main():
    table, rows = sys.argv[1], int(sys.argv[2])
    directory = tempfile.TemporaryDirectory()
    with open(os.path.join(directory.name, "FIXED.KPL"), "w") as kpl:
        kpl.write(subprocess.run(["/usr/bin/python3", PEERS, "kpl"], check=True,
                                 capture_output=True, text=True).stdout)
    os.environ["ASTRPATH"] = directory.name
    file = "fixed"
    sample = list(range(0, rows, max(1, rows // 20)))
    ok = True
    for peer, precess, bounds in (("skyfield", False, (1e-9 * 3600, 1e-9 * 3600, 1e-12)),
                                  ("ephem", True, (3.0, 2.0, 2e-6))):
        peer_all = peer_rows(peer, rows)
        peer_sample = [peer_all[i] for i in sample]
        ours = orbpos_rows(table, file, [row[0] for row in peer_sample])
        lon, lat, radius = worst(peer_sample, ours, precess)
        print('%-8s against orbpos over %d sampled dates: longitude %.2e", latitude %.2e", R %.2e au'
              % (peer, len(sample), lon, lat, radius))
        ok = ok and lon <= bounds[0] and lat <= bounds[1] and radius <= bounds[2]
    sys.exit(0 if ok else 1)


main()
