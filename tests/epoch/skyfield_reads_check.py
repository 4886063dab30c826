"""orbpos-epoch's output as another reader of the Minor Planet Center's
formats reads it: Skyfield (skyfield.data.mpc, Debian: python3-skyfield).

    /usr/bin/python3 tests/epoch/skyfield_reads_check.py ORBPOS_EPOCH KERNEL

The four first minor planets and two comets are moved to a new date.
Skyfield must read every line written, with the new epoch, and with the
epoch and elements it reads equal to those this script reads from the
columns the formats document (MPCORB.DAT: 21-25 epoch, 27-35 M, 38-46
argument of perihelion, 49-57 node, 60-68 inclination, 71-79 e, 81-91 n,
93-103 a; CometEls.txt: 15-18, 20-21, 23-29 perihelion time, 31-39 q,
42-49 e, 52-59 argument, 62-69 node, 72-79 inclination, 82-85, 86-87,
88-89 epoch), by its own slicing, independently of orbpos.

As a check of the values, Skyfield's place of each body at the new date
from the new line must lie near its place from the old line moved there
on a Kepler orbit: within 0.003 au for the minor planets and 1P/Halley,
whose epochs lie one to two years from the date and which the planets
pull from the Kepler orbit by some 1e-3 au in that time; within 0.05 au
for Hale-Bopp, moved near six years beyond 30 au, where the Sun's own
swing about the barycentre under Jupiter's pull moves the heliocentric
place by some 0.02 au.  A wrong column, unit or sign moves them by far
more.

PyEphem is not asked: its ephem.readdb reads its own database format and
refuses an MPCORB.DAT line ("Bogus").
"""
import io
import math
import os
import subprocess
import sys
import tempfile

from skyfield.api import load
from skyfield.data import mpc
from skyfield.keplerlib import _CONVERT_GM

# The lines of tests/support/mpc_lines.hpp: the four first minor planets
# from MPCORB.DAT of epoch 2024-03-31 (K243V), 1P/Halley (MPC 191592,
# epoch 2026-10-17) and C/1995 O1 (Hale-Bopp) (MPC 106342, epoch
# 2020-02-24) from CometEls.txt.
MINOR_PLANETS = [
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
COMETS = [
    "0001P         2061 08  1.5218  0.570945  0.968030  112.1616   59.2610  162.1917  20261017  "
    " 5.5  3.2  1P/Halley                                                MPC191592",
    "    CJ95O010  1997 03 29.6333  0.916241  0.994928  130.6448  283.3593   88.9908  20200224  "
    "-2.0  4.0  C/1995 O1 (Hale-Bopp)                                    MPC106342",
]

# The new epoch: a day whose packed month and day are letters (B, K).
DATE = (2025, 11, 20)
DATE_JD = 2460999.5  # 2025-11-20 0h, JD 2451544.5 (2000-01-01) + 9455 days
PACKED_DATE = "K25BK"  # K for 20xx, 25, B for 11, K for 20
EIGHT_DIGIT_DATE = "20251120"

GAUSS_K = 0.01720209895  # au^1.5 / day
MOVED_AU_MAX = 0.003
HALE_BOPP_MOVED_AU_MAX = 0.05

# 1-based documented columns, first..last.
MP_ELEMENTS = [
    ("mean_anomaly_degrees", 27, 35),
    ("argument_of_perihelion_degrees", 38, 46),
    ("longitude_of_ascending_node_degrees", 49, 57),
    ("inclination_degrees", 60, 68),
    ("eccentricity", 71, 79),
    ("mean_daily_motion_degrees", 81, 91),
    ("semimajor_axis_au", 93, 103),
]
COMET_ELEMENTS = [
    ("perihelion_year", 15, 18),
    ("perihelion_month", 20, 21),
    ("perihelion_day", 23, 29),
    ("perihelion_distance_au", 31, 39),
    ("eccentricity", 42, 49),
    ("argument_of_perihelion_degrees", 52, 59),
    ("longitude_of_ascending_node_degrees", 62, 69),
    ("inclination_degrees", 72, 79),
]
COMET_EPOCH = [("perturbed_epoch_year", 82, 85), ("perturbed_epoch_month", 86, 87),
               ("perturbed_epoch_day", 88, 89)]


def columns(line, first, last):
    return line[first - 1:last]


failures = []


def expect(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)


def same_number(theirs, text):
    # Both read the same decimal digits; pandas' parser may round the
    # last bit differently from Python's.
    ours = float(text)
    return theirs == ours or abs(theirs - ours) <= 2e-16 * abs(ours)


def minor_planet_gm(line):
    n = math.radians(float(columns(line, 81, 91)))
    a = float(columns(line, 93, 103))
    return n * n * a**3 / _CONVERT_GM


def place_au(orbit, ts):
    return orbit.at(ts.tt_jd(DATE_JD)).position.au


def distance_au(p, q):
    return math.sqrt(sum((x - y)**2 for x, y in zip(p, q)))


def check_minor_planets(out_lines, ts):
    frame = mpc.load_mpcorb_dataframe(io.BytesIO("".join(l + "\n" for l in out_lines).encode()))
    expect(len(frame) == len(MINOR_PLANETS), "Skyfield read %d minor planets" % len(frame))
    for k, row in enumerate(frame.itertuples()):
        line = out_lines[k]
        name = line[166:194].strip()
        expect(row.designation_packed == line[0:7].strip(), name + ": designation")
        expect(columns(line, 21, 25) == PACKED_DATE, name + ": the epoch " + line[20:25])
        expect(row.epoch_packed == columns(line, 21, 25), name + ": Skyfield's epoch " +
               str(row.epoch_packed))
        for field, first, last in MP_ELEMENTS:
            expect(same_number(getattr(row, field), columns(line, first, last)),
                   "%s: %s %r, columns %d-%d %r" % (name, field, getattr(row, field), first, last,
                                                   columns(line, first, last)))
    for k, old in enumerate(MINOR_PLANETS):
        old_row = mpc.load_mpcorb_dataframe(io.BytesIO((old + "\n").encode())).iloc[0]
        new_row = frame.iloc[k]
        then = place_au(mpc.mpcorb_orbit(old_row, ts, minor_planet_gm(old)), ts)
        now = place_au(mpc.mpcorb_orbit(new_row, ts, minor_planet_gm(out_lines[k])), ts)
        moved = distance_au(then, now)
        print("%-10s new line's place %.2e au from the old line's Kepler orbit" %
              (old[166:194].strip(), moved))
        expect(moved < MOVED_AU_MAX, old[166:194].strip() + ": the new elements' place")


def check_comets(out_lines, ts):
    text = "".join(l + "\n" for l in out_lines).encode()
    frame = mpc.load_comets_dataframe(io.BytesIO(text))
    full = mpc.load_comets_dataframe_slow(io.BytesIO(text))
    expect(len(frame) == len(COMETS) and len(full) == len(COMETS),
           "Skyfield read %d and %d comets" % (len(frame), len(full)))
    gm = GAUSS_K**2 / _CONVERT_GM
    for k, line in enumerate(out_lines):
        row, full_row = frame.iloc[k], full.iloc[k]
        name = row.designation
        expect(name == line[102:158].strip(), name + ": designation")
        expect(columns(line, 82, 89) == EIGHT_DIGIT_DATE, name + ": the epoch " + line[81:89])
        for field, first, last in COMET_ELEMENTS:
            expect(same_number(row[field], columns(line, first, last)),
                   "%s: %s %r, columns %d-%d %r" % (name, field, row[field], first, last,
                                                   columns(line, first, last)))
        for (field, first, last), wanted in zip(COMET_EPOCH, DATE):
            expect(full_row[field] == int(columns(line, first, last)) == wanted,
                   "%s: %s %r" % (name, field, full_row[field]))
        old_row = mpc.load_comets_dataframe(io.BytesIO((COMETS[k] + "\n").encode())).iloc[0]
        moved = distance_au(place_au(mpc.comet_orbit(old_row, ts, gm), ts),
                            place_au(mpc.comet_orbit(row, ts, gm), ts))
        print("%-10s new line's place %.2e au from the old line's Kepler orbit" % (name, moved))
        bound = HALE_BOPP_MOVED_AU_MAX if line[4] == "C" else MOVED_AU_MAX
        expect(moved < bound, name + ": the new elements' place")


def main():
    epoch_binary, kernel = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    ts = load.timescale(builtin=True)
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "in.txt")
        with open(path, "w") as f:
            f.write("".join(line + "\n" for line in MINOR_PLANETS + COMETS))
        run = subprocess.run([epoch_binary, "-K", kernel, path, "%04d-%02d-%02d" % DATE],
                             capture_output=True)
    expect(run.returncode == 0 and run.stderr == b"",
           "orbpos-epoch: status %d, %r" % (run.returncode, run.stderr))
    out = run.stdout.decode("ascii")
    expect(out.endswith("\n"), "the output ends with a line feed")
    out_lines = out.split("\n")[:-1]
    expect(len(out_lines) == len(MINOR_PLANETS) + len(COMETS),
           "%d lines written" % len(out_lines))
    if not failures:
        for old, new in zip(MINOR_PLANETS + COMETS, out_lines):
            expect(len(old) == len(new), "the line's length: " + new)
        check_minor_planets(out_lines[:len(MINOR_PLANETS)], ts)
        check_comets(out_lines[len(MINOR_PLANETS):], ts)
    sys.exit(1 if failures else 0)


main()
