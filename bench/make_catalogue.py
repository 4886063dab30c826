#!/usr/bin/python3
"""Writes a synthetic minor-planet catalogue in the Minor Planet Center's
MPCORB.DAT layout, for benchmarks and field-query tests.

    make_catalogue.py OUTPUT [LINES [SEED]]

LINES (default 1,400,000) numbered bodies after a short header ended by a
line of dashes, as the published file has.  Orbits are drawn like the real
catalogue's: 94% main belt (a 2.1-3.5 au, e 0-0.3, i 0-30 deg), 5% near-Earth
(perihelion inside 1.3 au), 1% distant (a 5.5-50 au); H 10-20, G 0.15 with
some spread; every angle uniform; one epoch for all.  The same LINES and
SEED (default 1) give the same file byte for byte.
"""
import math
import random
import sys

GAUSSIAN_K = 0.01720209895
EPOCH_PACKED = "K26BL"  # 2026-11-21, TT
BASE62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
HEADER = """Synthetic minor-planet orbits for benchmarks and tests, in the layout of
the Minor Planet Center's MPCORB.DAT.  The orbits are random: none is a real
body's.

Des'n     H     G   Epoch     M        Peri.      Node       Incl.       e            n           a        Reference #Obs #Opp    Arc    rms  Perts   Computer
"""


def packed_number(number):
    """The packed form of a minor planet's number, columns 1-7."""
    if number < 100000:
        return "%05d" % number
    if number < 620000:
        return BASE62[number // 10000] + "%04d" % (number % 10000)
    rest = number - 620000
    digits = ""
    for _ in range(4):
        digits = BASE62[rest % 62] + digits
        rest //= 62
    return "~" + digits


def orbit(rng):
    """a (au), e, i (deg): main belt, near-Earth or distant."""
    kind = rng.random()
    if kind < 0.05:
        a = rng.uniform(0.8, 2.8)
        q = rng.uniform(max(0.1, a * 0.05), min(1.3, a * 0.98))
        return a, 1.0 - q / a, rng.uniform(0.0, 40.0)
    if kind < 0.06:
        return rng.uniform(5.5, 50.0), rng.uniform(0.0, 0.5), rng.uniform(0.0, 40.0)
    return rng.uniform(2.1, 3.5), rng.uniform(0.0, 0.3), rng.uniform(0.0, 30.0)


def provisional(rng):
    """A provisional designation such as 2003 KB17, as unnamed bodies carry."""
    letters = "ABCDEFGHJKLMNOPQRSTUVWXY"
    return "%d %s%s%d" % (rng.randrange(1990, 2026), rng.choice(letters[:-1]),
                          rng.choice(letters + "Z"), rng.randrange(1, 200))


def put(line, first, text):
    """Writes text into the 1-based columns starting at first."""
    start = first - 1
    line[start:start + len(text)] = list(text)


def catalogue_line(number, rng):
    a, e, inclination = orbit(rng)
    n = GAUSSIAN_K / (a * math.sqrt(a)) * 180.0 / math.pi
    h = rng.uniform(10.0, 20.0)
    g = min(0.5, max(-0.1, rng.gauss(0.15, 0.05)))
    line = [" "] * 202
    put(line, 1, packed_number(number))
    put(line, 9, "%5.2f" % h)
    put(line, 15, "%5.2f" % g)
    put(line, 21, EPOCH_PACKED)
    put(line, 27, "%9.5f" % rng.uniform(0.0, 359.99999))
    put(line, 38, "%9.5f" % rng.uniform(0.0, 359.99999))
    put(line, 49, "%9.5f" % rng.uniform(0.0, 359.99999))
    put(line, 60, "%9.5f" % inclination)
    put(line, 71, "%9.7f" % e)
    put(line, 81, "%11.8f" % n)
    put(line, 93, "%11.7f" % a)
    put(line, 106, "0")
    put(line, 108, "MPO%06d" % rng.randrange(1000000))
    put(line, 118, "%5d" % rng.randrange(20, 9000))
    put(line, 124, "%3d" % rng.randrange(2, 40))
    put(line, 128, "%4d-2026" % rng.randrange(1990, 2025))
    put(line, 138, "%4.2f" % rng.uniform(0.2, 0.9))
    put(line, 143, "M-v 3Ek MPCLINUX   0000")
    put(line, 167, "%8s %s" % ("(%d)" % number, provisional(rng)))
    put(line, 195, "202610%02d" % rng.randrange(1, 31))
    return "".join(line)


def main():
    if len(sys.argv) < 2 or len(sys.argv) > 4:
        sys.exit("usage: make_catalogue.py OUTPUT [LINES [SEED]]")
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 1400000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as out:
        out.write(HEADER)
        out.write("-" * 202 + "\n")
        for number in range(1, lines + 1):
            out.write(catalogue_line(number, rng) + "\n")


main()
