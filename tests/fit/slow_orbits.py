#!/usr/bin/python3
"""orbpos-fit on DE431 tables of slow orbits over a year, where the solver
walks a long, flat valley: each fit must end, as a file that says it ended
where the solver stalled, and that file must stay within the figures
measured for plain quadratic or cubic position fits over such a year
(Jupiter 0.09", Neptune and Pluto 0.04"), or within the 1" asked of the
yearly sets for a linear one, at the half-days between the rows.

  slow_orbits.py ORBPOS_FIT ORBPOS_TABLE ORBPOS_REFERENCE_TABLE
"""
import math
import os
import subprocess
import sys
import tempfile

fit, table, reference = (os.path.abspath(p) for p in sys.argv[1:4])

# body, degree, first and last row (0h, 1 December to 31 January), bound in arcsec
CASES = [
    ("jupiter", 3, 2462106.5, 2462532.5, 0.09),  # 2029
    ("neptune", 2, 2461010.5, 2461436.5, 0.04),  # 2026
    ("neptune", 1, 2461010.5, 2461436.5, 1.0),
    ("pluto", 3, 2461010.5, 2461436.5, 0.04),
]


def unit(lon_deg, lat_deg):
    lon, lat = math.radians(lon_deg), math.radians(lat_deg)
    return (math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat))


def angle_arcsec(u, v):
    c = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    return math.degrees(math.atan2(math.sqrt(sum(x * x for x in c)),
                                   sum(a * b for a, b in zip(u, v)))) * 3600


failed = 0
with tempfile.TemporaryDirectory() as work:
    for body, degree, first, last, bound in CASES:
        rows = os.path.join(work, "rows.txt")
        with open(rows, "w") as out:
            subprocess.run([reference, body, str(first), str(last), "1"], stdout=out, check=True)
        made = subprocess.run([fit, "-k", str(degree), rows], capture_output=True, text=True)
        if made.returncode != 0:
            print(f"FAIL: {body}, degree {degree}: {made.stderr.strip()}")
            failed += 1
            continue
        if "flat valley" not in made.stdout:
            print(f"FAIL: {body}, degree {degree}: the file does not say the fit stalled")
            failed += 1
            continue
        with open(os.path.join(work, "BODY.KPL"), "w") as out:
            out.write(made.stdout)
        ours = subprocess.run([table, "body", str(first + 0.5), str(last), "1"], cwd=work,
                              capture_output=True, text=True, check=True).stdout.splitlines()[1:]
        theirs = subprocess.run([reference, body, str(first + 0.5), str(last), "1"],
                                capture_output=True, text=True, check=True).stdout.splitlines()
        theirs = [line for line in theirs if not line.startswith("#")]
        worst = 0.0
        for a, b in zip(ours, theirs):
            _, _, lon, lat, _ = map(float, a.split("\t"))
            x, y, z = map(float, b.split()[1:4])
            r = math.sqrt(x * x + y * y + z * z)
            worst = max(worst, angle_arcsec(unit(lon, lat), (x / r, y / r, z / r)))
        verdict = "ok" if worst <= bound and len(ours) == len(theirs) > 400 else "FAIL"
        failed += verdict != "ok"
        print(f"{verdict}: {body}, degree {degree}: {worst:.4f}\" (bound {bound}\")")
sys.exit(1 if failed else 0)
