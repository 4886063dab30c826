#!/usr/bin/env python3
"""orbpos-fit's fits to the planetary kernel, against python3-jplephem's
reading of the same kernel.

    kernel_fit_check.py ORBPOS_FIT ORBPOS_TABLE KERNEL MEASURED YEAR [YEAR ...]

For each year and each of the nine bodies, fits an element file with
orbpos-fit -b BODY over the year's span (1 December of the year before to
31 January of the year after, one row a day, as the yearly sets are made),
computes it with orbpos-table at the half-days between the rows, and
compares each position with the body's heliocentric position that jplephem
reads from the kernel (the body's chain of segments less the Sun's), turned
from the ICRF to the ecliptic of J2000 by 84381.448" about x here, in
numpy.  The largest angle between the two directions over the span and
within the calendar year, and the largest radius error, must be within 10%
of the figures the yearly sets are measured to (MEASURED, "year body arcsec
km year_arcsec" lines, tests/fit/yearly_measured.txt), and each file's
"# valid" line must name the span's first and last days.  Prints the
figures; exits 1 if any is outside.
"""

import datetime
import math
import os
import subprocess
import sys
import tempfile

import numpy
from jplephem.spk import SPK

KM_PER_AU = 149597870.7
OBLIQUITY_RAD = math.radians(84381.448 / 3600)
MARGIN = 1.1
# The body's NAIF id; each is read relative to the solar-system barycentre
# through the kernel's own chain, as any user of the file would.
BODIES = [("mercury", 1), ("venus", 2), ("emb", 3), ("mars", 4), ("jupiter", 5),
          ("saturn", 6), ("uranus", 7), ("neptune", 8), ("pluto", 9)]
SUN = 10


def julian_day(date):
    """Julian Day of 0h of a datetime.date."""
    return date.toordinal() + 1721424.5


def barycentric_km(kernel, body, jd):
    """The body's position relative to the barycentre (0), km, ICRF, at TDB jd (array)."""
    total = numpy.zeros((3, len(jd)))
    while body != 0:
        segment = next(s for s in kernel.segments if s.target == body)
        total += segment.compute(jd)
        body = segment.center
    return total


def reference_ecliptic_au(kernel, body, jd):
    helio = (barycentric_km(kernel, body, jd) - barycentric_km(kernel, SUN, jd)) / KM_PER_AU
    c, s = math.cos(OBLIQUITY_RAD), math.sin(OBLIQUITY_RAD)
    rotation = numpy.array([[1, 0, 0], [0, c, s], [0, -s, c]])
    return rotation @ helio


def measured_figures(path):
    figures = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            year, body, arcsec, km, year_arcsec = line.split()
            figures[(int(year), body)] = (float(arcsec), float(km), float(year_arcsec))
    return figures


def fitted_rows(fit, table, kernel_path, body, first, last, directory):
    """The fitted file's valid line and orbpos-table's JD, lambda, beta, R at the half-days."""
    path = os.path.join(directory, body.upper() + ".KPL")
    subprocess.run([fit, "-o", path, "-K", kernel_path, "-b", body, first.isoformat(),
                    last.isoformat()], check=True)
    with open(path, encoding="ascii") as f:
        valid = [line.split()[2:4] for line in f if line.startswith("# valid ")]
    start = julian_day(first) + 0.5
    out = subprocess.run([table, body, str(start), str(julian_day(last)), "1"], check=True,
                         cwd=directory, capture_output=True, text=True).stdout
    rows = numpy.array([[float(v) for v in line.split("\t")] for line in out.splitlines()[1:]])
    return valid, rows


def check_year(kernel, programs, figures, year, directory):
    fit, table, kernel_path = [os.path.abspath(p) for p in programs]
    first = datetime.date(year - 1, 12, 1)
    last = datetime.date(year + 1, 1, 31)
    year_start, year_end = julian_day(datetime.date(year, 1, 1)), julian_day(
        datetime.date(year + 1, 1, 1))
    ok = True
    for body, naif_id in BODIES:
        valid, rows = fitted_rows(fit, table, kernel_path, body, first, last, directory)
        jd = rows[:, 0]
        lon, lat, radius = numpy.radians(rows[:, 2]), numpy.radians(rows[:, 3]), rows[:, 4]
        ours = numpy.array([numpy.cos(lat) * numpy.cos(lon), numpy.cos(lat) * numpy.sin(lon),
                            numpy.sin(lat)])
        ref = reference_ecliptic_au(kernel, naif_id, jd)
        ref_r = numpy.sqrt((ref * ref).sum(axis=0))
        unit = ref / ref_r
        cross = numpy.sqrt((numpy.cross(ours.T, unit.T) ** 2).sum(axis=1))
        angle = numpy.degrees(numpy.arctan2(cross, (ours * unit).sum(axis=0))) * 3600
        in_year = (jd > year_start) & (jd < year_end)
        worst = (angle.max(), numpy.abs(radius - ref_r).max() * KM_PER_AU, angle[in_year].max())
        bound = figures[(year, body)]
        within = all(w <= MARGIN * b for w, b in zip(worst, bound))
        span = [str(julian_day(first)), str(julian_day(last))]
        valid_ok = valid == [span]
        print(f"{year} {body:8} {worst[0]:8.4f}\" {worst[1]:7.1f} km, in the year "
              f"{worst[2]:8.4f}\"  (measured {bound[0]:.4f}\" {bound[1]:.1f} km {bound[2]:.4f}\")"
              f"{'' if within else '  FAIL'}{'' if valid_ok else '  FAIL: valid ' + str(valid)}")
        ok = ok and within and valid_ok and len(jd) == julian_day(last) - julian_day(first)
    return ok


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    fit, table, kernel_path, measured = sys.argv[1:5]
    years = [int(y) for y in sys.argv[5:]]
    figures = measured_figures(measured)
    kernel = SPK.open(kernel_path)
    ok = True
    with tempfile.TemporaryDirectory() as directory:
        for year in years:
            ok = check_year(kernel, (fit, table, kernel_path), figures, year, directory) and ok
    kernel.close()
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
