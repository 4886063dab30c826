#!/usr/bin/env python3
"""Writes small SPK kernels with known Chebyshev coefficients, good and hostile.

    make_spk_fixture.py DIR

writes into DIR the kernels below and expected_states.txt, one line a state:

    FIXTURE TARGET CENTER JD_WHOLE JD_FRACTION X Y Z VX VY VZ WHY...

(km and km/s), computed here from the coefficients with numpy's Chebyshev
series, the dates' offsets in exact rational arithmetic, and the chains of
centres summed by this script's own walk.

The writer follows the DAF layout: a file record (1024 bytes: the id word
"DAF/SPK ", ND = 2, NI = 6, the internal name, FWARD, BWARD, FREE, the byte
order "LTL-IEEE" or "BIG-IEEE", the FTP check string at byte 699), then
pairs of summary and name records (next, previous and count as doubles, then
up to 25 summaries of 2 doubles and 6 integers), then the segments' words.
A segment of type 2 or 3 is N records of RSIZE words (midpoint and radius in
seconds, then the coefficients of each component in turn, 3 components for
type 2 and 6 for type 3), ended by its directory INIT, INTLEN, RSIZE, N.
"""

import os
import struct
import sys
from fractions import Fraction

import numpy as np
from numpy.polynomial import chebyshev

RECORD_BYTES = 1024
WORDS_PER_RECORD = 128
SUMMARIES_PER_RECORD = 25
J2000 = 2451545.0
DAY_S = 86400.0
FTP_CHECK = b"FTPSTR:\r:\n:\r\n:\r\x00:\x81:\x10\xce:ENDFTP"


def seconds(jd):
    """TDB seconds past J2000 of a Julian Day that is a multiple of 1/2."""
    return (jd - J2000) * DAY_S


class Segment:
    """A type 2 or 3 segment: target relative to center from init_s, records of interval_s."""

    def __init__(self, target, center, init_jd, interval_days, coefficients, seg_type=2, frame=1):
        # coefficients: array (records, components, count)
        self.target = target
        self.center = center
        self.frame = frame
        self.type = seg_type
        self.init_s = seconds(init_jd)
        self.interval_s = interval_days * DAY_S
        self.coefficients = np.asarray(coefficients, dtype=float)
        self.records = self.coefficients.shape[0]
        self.first_s = self.init_s
        self.last_s = self.init_s + self.records * self.interval_s
        self.record_size = None  # the written RSIZE when it must differ
        self.record_count = None  # the written N when it must differ
        self.midpoint_shift_s = 0.0  # added to every record's midpoint
        self.words_override = None  # the segment's words, written as they are

    def words(self):
        if self.words_override is not None:
            return list(self.words_override)
        components, count = self.coefficients.shape[1:]
        rsize = 2 + components * count
        out = []
        for i in range(self.records):
            out.append(self.init_s + (i + 0.5) * self.interval_s + self.midpoint_shift_s)
            out.append(self.interval_s / 2)
            out.extend(self.coefficients[i].reshape(-1))
        out.extend([self.init_s, self.interval_s,
                    float(self.record_size if self.record_size is not None else rsize),
                    float(self.record_count if self.record_count is not None else self.records)])
        return out

    def state(self, jd_whole, jd_fraction):
        """Position (km) and velocity (km/s) from this segment at the date."""
        t = (Fraction(jd_whole) - Fraction(J2000)) * 86400 + Fraction(jd_fraction) * 86400
        index = int((t - Fraction(self.init_s)) // Fraction(self.interval_s))
        index = min(max(index, 0), self.records - 1)
        midpoint = Fraction(self.init_s) + (index + Fraction(1, 2)) * Fraction(self.interval_s)
        radius = Fraction(self.interval_s) / 2
        x = float((t - midpoint) / radius)
        c = self.coefficients[index]
        position = [chebyshev.chebval(x, c[axis]) for axis in range(3)]
        if self.type == 2:
            velocity = [chebyshev.chebval(x, chebyshev.chebder(c[axis])) / float(radius) for axis in range(3)]
        else:
            velocity = [chebyshev.chebval(x, c[3 + axis]) for axis in range(3)]
        return np.array(position), np.array(velocity)


def smooth_coefficients(rng, records, components, count, scale):
    """Coefficients that fall off as a smooth orbit's do, each record its own."""
    fall = 10.0 ** -np.arange(count)
    return rng.uniform(-1, 1, size=(records, components, count)) * fall * scale


def file_record(order, summary_records, free_word, fmt=None, nd=2, ni=6, fward=None, bward=None,
                id_word=b"DAF/SPK ", ftp=FTP_CHECK):
    fmt = fmt if fmt is not None else (b"LTL-IEEE" if order == "<" else b"BIG-IEEE")
    record = bytearray(RECORD_BYTES)
    record[0:8] = id_word
    record[8:16] = struct.pack(order + "ii", nd, ni)
    record[16:76] = b"orbpos test kernel".ljust(60)
    fward = fward if fward is not None else summary_records[0]
    bward = bward if bward is not None else summary_records[-1]
    record[76:88] = struct.pack(order + "iii", fward, bward, free_word)
    record[88:96] = fmt
    record[699:699 + len(ftp)] = ftp
    return bytes(record)


def summary_record(order, next_record, previous_record, summaries, count=None):
    words = struct.pack(order + "ddd", float(next_record), float(previous_record),
                        float(len(summaries) if count is None else count))
    for first_s, last_s, ints in summaries:
        words += struct.pack(order + "dd", first_s, last_s) + struct.pack(order + "6i", *ints)
    return words.ljust(RECORD_BYTES, b"\0")


def name_record(names):
    return b"".join(name.encode().ljust(40)[:40] for name in names).ljust(RECORD_BYTES, b" ")


def kernel_bytes(segments, order="<", next_records=None, counts=None, **file_options):
    """The kernel: file record, summary and name records, then the segments' words."""
    groups = [segments[i:i + SUMMARIES_PER_RECORD] for i in range(0, len(segments), SUMMARIES_PER_RECORD)]
    groups = groups or [[]]
    summary_numbers = [2 + 2 * g for g in range(len(groups))]
    word = (1 + 2 * len(groups)) * WORDS_PER_RECORD + 1
    data = b""
    summaries = []
    for segment in segments:
        words = segment.words()
        summaries.append((segment.first_s, segment.last_s,
                          (segment.target, segment.center, segment.frame, segment.type, word,
                           word + len(words) - 1)))
        data += struct.pack(order + "%dd" % len(words), *words)
        word += len(words)
    out = file_record(order, summary_numbers, word, **file_options)
    at = 0
    for g, group in enumerate(groups):
        following = summary_numbers[g + 1] if g + 1 < len(groups) else 0
        if next_records is not None:
            following = next_records[g]
        preceding = summary_numbers[g - 1] if g > 0 else 0
        count = counts[g] if counts is not None else None
        out += summary_record(order, following, preceding, summaries[at:at + len(group)], count)
        out += name_record(["segment %d" % (at + i + 1) for i in range(len(group))])
        at += len(group)
    return out + data


# The good kernels.

START_JD = 2451536.5  # 1999 December 23, 0h TDB: every good segment starts here


def planets(rng, seg_type=2):
    """Degree-13 segments: the Earth and Moon about the Earth-Moon barycentre, it and
    the Sun about the Solar System's, Ceres about the Sun."""
    components = 3 if seg_type == 2 else 6
    layout = [(3, 0, 16, 4, 1.5e8), (399, 3, 8, 8, 5e3), (301, 3, 4, 16, 4e5), (10, 0, 32, 2, 1e6),
              (2000001, 10, 64, 1, 4e8)]
    segments = []
    for target, center, interval_days, records, scale in layout:
        coefficients = smooth_coefficients(rng, records, components, 14, scale)
        if seg_type == 3:
            coefficients[:, 3:, :] /= 86400.0  # velocities of km/s
        segments.append(Segment(target, center, START_JD, interval_days, coefficients, seg_type))
    return segments


def direct_state(segments, target, jd_whole, jd_fraction):
    """(centre, position, velocity) from the last segment that covers target."""
    t = (Fraction(jd_whole) - Fraction(J2000)) * 86400 + Fraction(jd_fraction) * 86400
    for segment in reversed(segments):
        if segment.target == target and Fraction(segment.first_s) <= t <= Fraction(segment.last_s):
            position, velocity = segment.state(jd_whole, jd_fraction)
            return segment.center, position, velocity
    return None


def centres(segments, body, jd_whole, jd_fraction):
    """The bodies from body up its centres, each with its state about the next."""
    chain = [(body, None)]
    while True:
        found = direct_state(segments, body, jd_whole, jd_fraction)
        if found is None:
            return chain
        body, position, velocity = found
        chain[-1] = (chain[-1][0], (position, velocity))
        chain.append((body, None))


def relative_state(segments, target, center, jd_whole, jd_fraction):
    """Target about center, summed only up to the first body both chains share
    (through the Solar System's barycentre the sums would lose digits)."""
    up_from_target = centres(segments, target, jd_whole, jd_fraction)
    up_from_center = centres(segments, center, jd_whole, jd_fraction)
    target_bodies = [body for body, _ in up_from_target]
    shared = next(body for body, _ in up_from_center if body in target_bodies)
    position = np.zeros(3)
    velocity = np.zeros(3)
    for sign, chain in ((1, up_from_target), (-1, up_from_center)):
        for body, step in chain:
            if body == shared:
                break
            position += sign * step[0]
            velocity += sign * step[1]
    return position, velocity


def expected_lines(name, segments, cases):
    lines = []
    for target, center, jd_whole, jd_fraction, why in cases:
        position, velocity = relative_state(segments, target, center, jd_whole, jd_fraction)
        values = list(position) + list(velocity)
        lines.append("%s %d %d %r %r %s %s" % (name, target, center, jd_whole, jd_fraction,
                                               " ".join(repr(float(v)) for v in values), why))
    return lines


PLANET_CASES = [
    (399, 3, START_JD, 0.0, "the first instant of the segment"),
    (399, 3, START_JD + 4, 0.0, "a record's midpoint"),
    (399, 3, START_JD + 8, 0.0, "a boundary between records: the later record"),
    (399, 3, START_JD + 9, 0.5, "eight instants of one record, for the reads of several"),
    (399, 3, START_JD + 10, 0.25, "eight instants of one record"),
    (399, 3, START_JD + 11, 0.75, "eight instants of one record"),
    (399, 3, START_JD + 12, 0.125, "eight instants of one record"),
    (399, 3, START_JD + 13, 0.3125, "inside a record, with a fraction of the day"),
    (399, 3, START_JD + 14, 0.875, "eight instants of one record"),
    (399, 3, START_JD + 15, 0.5, "eight instants of one record, the last"),
    (399, 3, START_JD + 64, 0.0, "the last instant: the last record at x = 1"),
    (3, 0, 2451545.0, 0.123456789, "the Earth-Moon barycentre about the Solar System's"),
    (301, 3, START_JD + 37, 0.75, "the Moon, 16 records of 4 days"),
    (10, 0, START_JD + 50, 0.5, "the Sun"),
    (2000001, 10, START_JD + 20, 0.0, "Ceres, one record"),
    (399, 0, 2451545.0, 0.25, "the Earth about the Solar System's barycentre: 399 -> 3 -> 0"),
    (301, 399, START_JD + 3, 0.0, "the Moon about the Earth: 301 -> 3 <- 399"),
    (2000001, 399, START_JD + 45, 0.875, "Ceres about the Earth: 2000001 -> 10 -> 0 <- 3 <- 399"),
    (0, 301, START_JD + 60, 0.5, "the barycentre about the Moon: the chain reversed"),
]


def good_kernels(rng):
    """name -> (segments, byte order, cases)."""
    type2 = planets(rng, 2)
    type3 = planets(rng, 3)
    return {
        "planets_le.bsp": (type2, "<", PLANET_CASES),
        "planets_be.bsp": (type2, ">", PLANET_CASES),
        "type3_le.bsp": (type3, "<", PLANET_CASES),
        "type3_be.bsp": (type3, ">", PLANET_CASES),
        "many_segments.bsp": many_segments(rng),
    }


def many_segments(rng):
    """One-day segments of body 1000 about 10 for 30 days but the 16th, and the Sun: two
    summary records."""
    segments = [Segment(1000, 10, START_JD + i, 1, smooth_coefficients(rng, 1, 3, 5, 1e7))
                for i in range(30) if i != 15]
    segments.append(Segment(10, 0, START_JD, 32, smooth_coefficients(rng, 1, 3, 5, 1e6)))
    cases = [(1000, 10, START_JD + 2, 0.5, "a segment of the first summary record"),
             (1000, 10, START_JD + 27, 0.25, "a segment of the second summary record"),
             (1000, 0, START_JD + 29, 0.875, "the second record's segment and the last")]
    return segments, "<", cases


def linear(c0, c1, records=1):
    """Coefficients of position c0 + c1 x in every record."""
    return [[[c0[axis], c1[axis]] for axis in range(3)] for _ in range(records)]


def overlap_kernel():
    """Body 5 about 0: a wide segment, then a narrower one over its middle, then
    one over its end; the later in the file wins where they overlap."""
    wide = Segment(5, 0, START_JD, 100, linear([100, 200, 300], [10, 20, 30]))
    middle = Segment(5, 0, START_JD + 40, 20, linear([1000, 2000, 3000], [0, 0, 0]))
    end = Segment(5, 0, START_JD + 90, 10, linear([-1, -2, -3], [0, 0, 0]))
    return [wide, middle, end]


def chain_kernel():
    """The Moon about the Earth-Moon barycentre about the Solar System's, the Sun
    about it, and a spacecraft (-85) about the Moon: three levels."""
    return [
        Segment(3, 0, START_JD, 100, linear([1.5e8, 0, 0], [0, 2.5e6, 0])),
        Segment(301, 3, START_JD, 100, linear([384000, 0, 0], [0, 1000, 0])),
        Segment(10, 0, START_JD, 100, linear([1e5, 2e5, 3e5], [0, 0, 0])),
        Segment(-85, 301, START_JD, 100, linear([1800, 0, 0], [0, 0, 86.4])),
    ]


# The hostile kernels: name -> bytes.

def hostile_kernels():
    good = planets(np.random.default_rng(7), 2)
    base = kernel_bytes(good)
    out = {}
    out["not_daf.bsp"] = b"NAIF/XYZ" + base[8:]
    out["short_file_record.bsp"] = base[:500]
    out["empty.bsp"] = b""
    out["nd_ni.bsp"] = kernel_bytes(good, nd=1)
    out["vax.bsp"] = kernel_bytes(good, fmt=b"VAX-GFLT")
    out["ftp_damaged.bsp"] = kernel_bytes(good, ftp=FTP_CHECK.replace(b"\r\n", b"\n"))
    out["fward_past_end.bsp"] = kernel_bytes(good, fward=90, bward=90)
    out["next_past_end.bsp"] = kernel_bytes(good, next_records=[500])
    out["chain_loops.bsp"] = kernel_bytes(good, next_records=[2])
    out["count_26.bsp"] = kernel_bytes(good, counts=[26])
    out["truncated.bsp"] = base[:len(base) - 3000]
    out["words_past_end.bsp"] = words_past_end(good)

    def variant(change, segments=None):
        segments = segments if segments is not None else planets(np.random.default_rng(7), 2)
        change(segments)
        return kernel_bytes(segments)

    def rsize_type3(s):
        s[1].type = 3  # 2 + 3 * 14 words: no whole number of 6 components
        s[1].coefficients = s[1].coefficients[:, :, :13]
    out["rsize_type.bsp"] = variant(rsize_type3)

    def count_off(s):
        s[1].record_count = 7
    out["count_off.bsp"] = variant(count_off)

    def short_cover(s):
        s[0].last_s += 86400.0
    # The span's end moved past the records: the span outgrows the directory.
    out["span_not_covered.bsp"] = variant(short_cover)

    def nan_interval(s):
        words = s[2].words()
        words[-3] = float("nan")
        s[2].words_override = words
    out["directory_nan.bsp"] = variant(nan_interval)

    def inf_coefficient(s):
        words = s[1].words()
        rsize = 2 + 3 * 14
        words[rsize * 1 + 2 + 5] = float("inf")  # record 2 of the Earth's segment
        s[1].words_override = words
    out["coefficient_inf.bsp"] = variant(inf_coefficient)

    def type5(s):
        s[4].type = 5
    out["type5.bsp"] = variant(type5)

    def frame17(s):
        s[3].frame = 17
    out["frame17.bsp"] = variant(frame17)

    def midpoint_off(s):
        s[0].midpoint_shift_s = 20 * 86400.0
    out["midpoint_off.bsp"] = variant(midpoint_off)

    def span_reversed(s):
        s[2].first_s, s[2].last_s = s[2].last_s, s[2].first_s
    out["span_reversed.bsp"] = variant(span_reversed)

    loop = [Segment(3, 10, START_JD, 100, linear([1, 2, 3], [0, 0, 0])),
            Segment(10, 3, START_JD, 100, linear([1, 2, 3], [0, 0, 0]))]
    out["centres_loop.bsp"] = kernel_bytes(loop)
    deep = [Segment(100 + i, 101 + i, START_JD, 100, linear([1, 2, 3], [0, 0, 0])) for i in range(25)]
    out["centres_deep.bsp"] = kernel_bytes(deep)
    return out


def words_past_end(good):
    """A summary whose last word lies beyond the file."""
    data = bytearray(kernel_bytes(good))
    # The first summary's integers start at byte 1024 + 24 + 16; its last word is the sixth.
    at = RECORD_BYTES + 24 + 16 + 20
    data[at:at + 4] = struct.pack("<i", 10 ** 6)
    return bytes(data)


def main():
    directory = sys.argv[1]
    rng = np.random.default_rng(2024)
    lines = []
    for name, (segments, order, cases) in good_kernels(rng).items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(kernel_bytes(segments, order))
        lines += expected_lines(name, segments, cases)
    for name, segments in (("overlap.bsp", overlap_kernel()), ("chain.bsp", chain_kernel())):
        with open(os.path.join(directory, name), "wb") as f:
            f.write(kernel_bytes(segments))
    for name, data in hostile_kernels().items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
    with open(os.path.join(directory, "expected_states.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
