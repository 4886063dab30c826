"""The named input's gzip reading against Python's gzip and zlib modules.

    /usr/bin/python3 tests/base/gzip_cases.py NAMED_INPUT_PROBE

Each case is a file of gzip members made here by Python's gzip and zlib
modules (and the gzip program, where installed), good or damaged; the probe
reads it as the companions do.  A good file's text must come out byte for
byte; a damaged one must fail with the reason, and what came out before is
whole lines of the text, never more.  Where zlib itself names the damage (a
header, a trailer), the reason is zlib's own words as Python's zlib module
reports them; damaged deflate data need only be called corrupt, for each
inflater names that in its own words.
"""
import gzip
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CUT = "the gzip data is cut short"
CORRUPT = "the gzip data is corrupt ("
# The reader takes the file's first two bytes, then 65536 bytes a read.
FIRST_READ_END = 2 + 65536


def text_lines(count, seed):
    """Lines of digits that compress to about half, one line feed each."""
    rng = random.Random(seed)
    return b"".join(b"%d %d %s\n" % (i, rng.getrandbits(48), b"x" * rng.randrange(60))
                    for i in range(count))


def member(text, level=6, mtime=0):
    return gzip.compress(text, compresslevel=level, mtime=mtime)


def header_with_fields(text):
    """A member whose header has an extra field, a name, a comment and its CRC-16."""
    flags = 0x04 | 0x08 | 0x10 | 0x02
    head = b"\x1f\x8b\x08" + bytes([flags]) + b"\0\0\0\0\0\xff"
    head += struct.pack("<H", 6) + b"ab\x02\x00xy" + b"name.txt\0" + b"a comment\0"
    head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    body = zlib.compressobj(6, zlib.DEFLATED, -15)
    data = body.compress(text) + body.flush()
    return head + data + struct.pack("<II", zlib.crc32(text), len(text) & 0xFFFFFFFF)


def zlib_reason(data):
    """zlib's words for what is wrong with the first member of data, or None."""
    try:
        inflater = zlib.decompressobj(16 + zlib.MAX_WBITS)
        inflater.decompress(data)
    except zlib.error as error:
        return str(error).split(": ", 1)[1]
    return None


def with_byte(data, index, value):
    return data[:index] + bytes([value]) + data[index + 1:]


def sized_stored_member(size, seed):
    """A stored (level 0) member of exactly size compressed bytes."""
    rng = random.Random(seed)
    overhead = len(member(b"x" * 1000, level=0)) - 1000
    text = bytes(rng.choice(b"abcdefgh\n") for _ in range(size - overhead))
    made = member(text, level=0)
    assert len(made) == size, (len(made), size)
    return text, made


def good_cases():
    small = text_lines(50, 1)
    large = text_lines(60000, 2)  # about 3.5 MB of text
    other = text_lines(7000, 3)
    cases = [
        ("one member", member(small), small),
        ("one member of nothing", member(b""), b""),
        ("three members, one text", member(small) + member(other) + member(small),
         small + other + small),
        ("a member of nothing between two", member(small) + member(b"") + member(other),
         small + other),
        ("a text whose lines cross members", member(b"ab") + member(b"c\nd") + member(b"\n"),
         b"abc\nd\n"),
        ("zero bytes after the last member", member(small) + b"\0" * 9, small),
        ("zero bytes between members", member(small) + b"\0" * 70000 + member(other),
         small + other),
        ("a header with extra field, name, comment and CRC-16", header_with_fields(small), small),
        ("a large member, level 9", member(large, 9), large),
        ("a large member, level 1", member(large, 1), large),
        ("a large member, stored blocks", member(large, 0), large),
        ("large members one after another", member(large, 1) + member(other, 9) + member(large, 0),
         large + other + large),
    ]
    # A member's end at each place about the end of the first read: the
    # trailer split between reads, or the next member's header.
    for offset in range(-9, 10):
        first_text, first = sized_stored_member(FIRST_READ_END + offset, offset + 100)
        cases.append(("a member ending %+d bytes from the first read's end" % offset,
                      first + member(other), first_text + other))
    if shutil.which("gzip"):
        for flag in ("-1", "-9", "-n"):
            made = subprocess.run(["gzip", "-c", flag], input=large, stdout=subprocess.PIPE,
                                  check=True).stdout
            cases.append(("the gzip program's member, " + flag, made, large))
        named = subprocess.run(["gzip", "-c", "-N"], input=small, stdout=subprocess.PIPE,
                               check=True).stdout
        cases.append(("the gzip program's member, -N", named, small))
    return cases


def failing_cases():
    text = text_lines(4000, 4)
    whole = member(text)
    size = len(whole)
    crc_off = with_byte(whole, size - 8, whole[size - 8] ^ 0x01)
    length_off = with_byte(whole, size - 2, whole[size - 2] ^ 0x01)
    cases = []
    for cut in (2, 3, 9, 10, 11, size // 3, size // 2, size - 9, size - 8, size - 5, size - 1):
        cases.append(("cut after %d of %d bytes" % (cut, size), whole[:cut], CUT, text))
    cases += [
        ("the second member cut short", whole + whole[:size // 2], CUT, text + text),
        ("a lone magic byte after a member", whole + b"\x1f", CUT, text),
        ("a wrong CRC-32", crc_off, CORRUPT + zlib_reason(crc_off) + ")", text),
        ("a wrong length", length_off, CORRUPT + zlib_reason(length_off) + ")", text),
        ("text after the member", whole + b"trailing text\n",
         CORRUPT + zlib_reason(b"trailing text\n") + ")", text),
        ("text after zero bytes after the member", whole + b"\0" * 10 + b"trailing\n",
         CORRUPT + zlib_reason(b"trailing\n") + ")", text),
        ("a second member of another method", whole + with_byte(whole, 2, 7),
         CORRUPT + zlib_reason(with_byte(whole, 2, 7)) + ")", text),
        ("reserved header flags", with_byte(whole, 3, 0x20),
         CORRUPT + zlib_reason(with_byte(whole, 3, 0x20)) + ")", b""),
    ]
    bad_header_crc = header_with_fields(text)
    header_crc_at = 10 + 2 + 6 + len(b"name.txt\0") + len(b"a comment\0")
    bad_header_crc = with_byte(bad_header_crc, header_crc_at, bad_header_crc[header_crc_at] ^ 0xFF)
    cases.append(("a wrong header CRC-16", bad_header_crc,
                  CORRUPT + zlib_reason(bad_header_crc) + ")", b""))
    # Deflate data that zlib refuses, each inflater in its own words.
    invalid_block = whole[:10] + b"\x07" + whole[11:]  # block type 3
    assert zlib_reason(invalid_block) is not None
    cases.append(("a block of type 3", invalid_block, CORRUPT, text))
    rng = random.Random(5)
    found = 0
    while found < 8:
        index = rng.randrange(12, size - 8)
        damaged = with_byte(whole, index, whole[index] ^ (1 + rng.randrange(255)))
        reason = zlib_reason(damaged)
        if reason is not None and "check" not in reason:
            cases.append(("deflate data damaged at byte %d (zlib: %s)" % (index, reason),
                          damaged, CORRUPT, text))
            found += 1
    return cases


def read(probe, directory, data):
    path = os.path.join(directory, "input")
    with open(path, "wb") as file:
        file.write(data)
    return subprocess.run([probe, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=60)


def main():
    probe = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as directory:
        for why, data, text in good_cases():
            run = read(probe, directory, data)
            if run.returncode != 0 or run.stdout != text or run.stderr:
                failures.append("%s: status %d, %d bytes out of %d, %r" % (
                    why, run.returncode, len(run.stdout), len(text), run.stderr[:200]))
        for why, data, reason, text in failing_cases():
            run = read(probe, directory, data)
            said = run.stderr.decode(errors="replace")
            if reason.endswith("("):
                reason_right = said.startswith("failed: " + reason) and said.endswith(")\n")
            else:
                reason_right = said == "failed: " + reason + "\n"
            whole_lines = text.startswith(run.stdout) and run.stdout[-1:] in (b"", b"\n")
            if run.returncode != 1 or not reason_right or not whole_lines:
                failures.append("%s: status %d, said %r, expected %r; %d bytes out, whole lines "
                                "of the text: %s" % (why, run.returncode, said, reason,
                                                     len(run.stdout), whole_lines))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
