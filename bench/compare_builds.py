#!/usr/bin/python3
"""Compares the rows of two builds of orbpos-epoch and orbpos-sky -c over
the same catalogue lines: the largest difference of each numeric column,
after checking that the rows' other fields agree.

    compare_builds.py OLD_DIR NEW_DIR CATALOGUE DATE...

OLD_DIR and NEW_DIR hold the two builds' orbpos-epoch and orbpos-sky; the
kernel comes from ORBPOS_KERNEL or beside the executables, as they find it.
For each DATE (YYYY-MM-DD, 0h TT) both commands run on CATALOGUE with each
build; the lines are compared field by field (blanks split orbpos-epoch's
fixed columns, tabs orbpos-sky's), and the largest difference of each
numeric column is printed in the column's unit (degrees are printed also in
arcseconds) and relative to the old value.  The status is 1 where a row's
text fields, the number of rows or the standard error differ.
"""
import subprocess
import sys

EPOCH_COLUMNS = {4: "M (deg)", 5: "peri (deg)", 6: "node (deg)", 7: "incl (deg)", 8: "e",
                 9: "n (deg/day)", 10: "a (au)"}


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, check=False)
    return done.stdout.splitlines(), done.stderr, done.returncode


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def compare(old_lines, new_lines, separator, names):
    """The largest difference of each column, {column: (abs, rel)}; None if the rows differ."""
    if len(old_lines) != len(new_lines):
        return None
    largest = {}
    for old, new in zip(old_lines, new_lines):
        old_fields, new_fields = old.split(separator), new.split(separator)
        if len(old_fields) != len(new_fields):
            return None
        for column, (a, b) in enumerate(zip(old_fields, new_fields)):
            x, y = number(a), number(b)
            if x is None or y is None:
                if a != b:
                    return None
                continue
            difference = abs(x - y)
            relative = difference / abs(x) if x != 0 else difference
            name = names.get(column, "column %d" % (column + 1))
            before = largest.get(name, (0.0, 0.0))
            largest[name] = (max(before[0], difference), max(before[1], relative))
    return largest


def report(label, largest):
    if largest is None:
        print("%s: the rows differ in their text or their number" % label)
        return False
    for name, (difference, relative) in sorted(largest.items()):
        arcsec = " = %.3g arcsec" % (difference * 3600) if "deg)" in name else ""
        print("%s: %s: largest difference %.3g%s, relative %.3g" % (label, name, difference,
                                                                   arcsec, relative))
    return True


def main():
    if len(sys.argv) < 5:
        sys.exit("usage: compare_builds.py OLD_DIR NEW_DIR CATALOGUE DATE...")
    old_dir, new_dir, catalogue = sys.argv[1:4]
    same = True
    for date in sys.argv[4:]:
        for command, separator, names in (("orbpos-epoch", None, EPOCH_COLUMNS),
                                          ("orbpos-sky", "\t", {})):
            arguments = [catalogue, date] if command == "orbpos-epoch" else ["-c", catalogue, date]
            old = run([old_dir + "/" + command] + arguments)
            new = run([new_dir + "/" + command] + arguments)
            label = "%s %s" % (command, date)
            if old[1] != new[1] or old[2] != new[2]:
                print("%s: the messages or the status differ" % label)
                same = False
            identical = old[0] == new[0]
            print("%s: %d rows, %s" % (label, len(old[0]),
                                       "byte for byte the same" if identical else "differing"))
            same = report(label, compare(old[0], new[0], separator, names)) and same
    sys.exit(0 if same else 1)


main()
