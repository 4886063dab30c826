#!/usr/bin/python3
"""A vectorised two-body survey of a minor-planet catalogue, for
bench/catalogue.sh to set beside orbpos-sky -k -c.

    catalogue_numpy.py CATALOGUE JD_UTC > ROWS

Reads every orbit line after the header's line of dashes (the MPCORB
layout, fixed 202 columns), solves Kepler's equation for all bodies at once,
makes each body's geocentric astrometric RA and Dec (ICRF, light-time
solved, the Earth from ERFA's epv00) and its H, G magnitude, and writes one
row a body: designation, RA (deg), Dec (deg), Delta (au), r (au), magnitude.
"""
import sys

import erfa
import numpy as np

K = 0.01720209895  # Gaussian gravitational constant, au^1.5 / day
C_AU_DAY = 173.1446326742403  # the speed of light, au / day
OBLIQUITY = 84381.448 / 206264.80624709636  # J2000, radians
WIDTH = 203  # a line and its line feed
CHUNK = 1 << 10  # lines computed at once: their arrays stay in the caches


def columns(lines, first, last):
    """Columns first..last (1-based) of every line as float64."""
    return lines[:, first - 1:last].copy().view("S%d" % (last - first + 1)).ravel().astype(float)


def epochs_jd(lines):
    """The packed epochs (columns 21-25, K26BL) as TT Julian Days."""
    packed = lines[:, 20:25].astype(np.int64)
    year = (packed[:, 0] - ord("I") + 18) * 100 + (packed[:, 1] - 48) * 10 + packed[:, 2] - 48
    month, day = (np.where(p <= ord("9"), p - 48, p - ord("A") + 10) for p in packed[:, 3:].T)
    mjd_zero, mjd = erfa.cal2jd(year, month, day)
    return mjd_zero + mjd


def heliocentric(el, jd):
    """Ecliptic-J2000 -> ICRF heliocentric positions at jd (an array), au."""
    m = np.radians(el["M"] + el["n"] * (jd - el["epoch"]))
    e = el["e"]
    anomaly = m + e * np.sin(m)
    for _ in range(6):
        anomaly -= (anomaly - e * np.sin(anomaly) - m) / (1 - e * np.cos(anomaly))
    x = el["a"] * (np.cos(anomaly) - e)
    y = el["a"] * np.sqrt(1 - e * e) * np.sin(anomaly)
    ecl = el["P"] * x + el["Q"] * y
    c, s = np.cos(OBLIQUITY), np.sin(OBLIQUITY)
    return np.stack([ecl[0], c * ecl[1] - s * ecl[2], s * ecl[1] + c * ecl[2]])


def text(values, width, decimals):
    """Right-aligned fixed-point text of every value, a (N, width) byte array."""
    scaled = np.rint(np.abs(values) * 10.0 ** decimals).astype(np.int64)
    out = np.full((values.size, width), ord(" "), np.uint8)
    point = width - 1 - decimals
    for place in range(width - 1, -1, -1):
        if place == point:
            out[:, place] = ord(".")
            continue
        digit = (scaled % 10).astype(np.uint8) + ord("0")
        out[:, place] = digit if place >= point - 1 else np.where(scaled > 0, digit, ord(" "))
        scaled //= 10
    lead = (out != ord(" ")).argmax(axis=1) - 1
    negative = values < 0
    out[np.nonzero(negative)[0], lead[negative]] = ord("-")
    return out


def rows(lines, tt1, tt2, earth, sun):
    """The rows of a chunk of lines, as bytes."""
    el = {"M": columns(lines, 27, 35), "e": columns(lines, 71, 79), "n": columns(lines, 81, 91),
          "a": columns(lines, 93, 103), "epoch": epochs_jd(lines)}
    w, node, inc = (np.radians(columns(lines, f, f + 8)) for f in (38, 49, 60))
    cw, sw, cn, sn, ci, si = np.cos(w), np.sin(w), np.cos(node), np.sin(node), np.cos(inc), np.sin(inc)
    el["P"] = np.stack([cw * cn - sw * sn * ci, cw * sn + sw * cn * ci, sw * si])
    el["Q"] = np.stack([-sw * cn - cw * sn * ci, -sw * sn + cw * cn * ci, cw * si])
    tau = np.zeros(lines.shape[0])
    for _ in range(3):  # light-time
        helio = heliocentric(el, tt1 + tt2 - tau)
        toward = helio + sun - earth
        tau = np.sqrt((toward * toward).sum(axis=0)) / C_AU_DAY
    ra, dec = erfa.c2s(toward.T)
    delta = np.sqrt((toward * toward).sum(axis=0))
    r = np.sqrt((helio * helio).sum(axis=0))
    phase = np.arccos(np.clip((helio * toward).sum(axis=0) / (r * delta), -1, 1))
    half_tan = np.tan(phase / 2)
    h, g = columns(lines, 9, 13), columns(lines, 15, 19)
    phi = (1 - g) * np.exp(-3.33 * half_tan ** 0.63) + g * np.exp(-1.87 * half_tan ** 1.22)
    magnitude = h + 5 * np.log10(r * delta) - 2.5 * np.log10(phi)
    tab = np.full((lines.shape[0], 1), ord("\t"), np.uint8)
    parts = [lines[:, 166:194], tab, text(np.degrees(erfa.anp(ra)), 12, 8), tab,
             text(np.degrees(dec), 12, 8), tab, text(delta, 13, 10), tab, text(r, 13, 10), tab,
             text(magnitude, 6, 2), np.full((lines.shape[0], 1), ord("\n"), np.uint8)]
    return np.hstack(parts).tobytes()


def main():
    path, jd_utc = sys.argv[1], float(sys.argv[2])
    data = np.memmap(path, dtype=np.uint8, mode="r")
    body_start = data[:1 << 16].tobytes().index(b"-" * 202 + b"\n") + WIDTH
    lines = data[body_start:body_start + (data.size - body_start) // WIDTH * WIDTH].reshape(-1, WIDTH)
    tt1, tt2 = erfa.taitt(*erfa.utctai(jd_utc, 0.0))
    earth_helio, earth_bary = erfa.epv00(tt1, tt2)
    earth = earth_bary["p"][:, None]
    sun = (earth_bary["p"] - earth_helio["p"])[:, None]
    for first in range(0, lines.shape[0], CHUNK):
        sys.stdout.buffer.write(rows(lines[first:first + CHUNK], tt1, tt2, earth, sun))


main()
