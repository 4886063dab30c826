"""orbpos-sky -E, the risings, transits, settings and twilights, against two peers.

    /usr/bin/python3 tests/sky/events_check.py ORBPOS_SKY KERNEL

The Sun, the Moon and Mars of the planetary kernel (-b), seen from sites at
0, 45 and 70 degrees north and 35 south, over three days about an equinox
and both solstices of 2020: at 70 north the Sun never sets in June and
never rises in December.

PyEphem 4.1 (python3-ephem), Observer with pressure 0, from 0.3 day before
each event of orbpos-sky's: next_rising, next_transit and next_setting
within 5 s.  The definitions matched: the Sun's centre at -0:50
(use_center), the Moon's upper limb at -0:34 (use_center False: PyEphem
takes off its own semi-diameter), Mars's centre at 0.  A day orbpos-sky
says the Sun is up all day PyEphem answers with AlwaysUpError, one it is
down all day with NeverUpError.  PyEphem's Sun, Moon and planets are its
own theories, not the kernel, and its time is UT taken as UTC: -u 0.

Skyfield 1.45 (python3-skyfield) on the same kernel (load_file), its
almanac's find_discrete on the same definitions: sunrise_sunset (the
Sun's centre at -0.8333 degrees), dark_twilight_day (-6, -12, -18),
meridian_transits, and for the Moon and Mars a function of the apparent
altitude less the horizon (the Moon's -34' less asin(1737.4 km /
distance)); UT1 - UTC from its own table, given to orbpos-sky with -u.
Every event within 2 s, and the same events on both sides.
"""
import datetime
import subprocess
import sys

import ephem
import numpy
from skyfield import almanac
from skyfield.api import load, load_file, wgs84
from skyfield.searchlib import find_discrete

SITES = [(10.0, 0.0), (-70.7, 45.0), (25.0, 70.0), (150.0, -35.0)]
SPANS = [("2020-03-18", "2020-03-20"), ("2020-06-19", "2020-06-21"), ("2020-12-19", "2020-12-21")]
BODIES = ["sun", "moon", "mars"]
PYEPHEM_TOLERANCE_S = 5.0
SKYFIELD_TOLERANCE_S = 2.0
MOON_RADIUS_KM = 1737.4
WORST = {"pyephem": 0.0, "skyfield": 0.0}


def events_of(sky, body, site, start, end, dut1):
    args = [sky, "-E", "-u", "%.6f" % dut1, "-s", "%r,%r" % site, "-b", body, start, end]
    done = subprocess.run(args, capture_output=True, text=True, check=True)
    rows = []
    for line in done.stdout.splitlines()[1:]:
        time, name, _, _ = line.split("\t")
        when = datetime.datetime.strptime(time, "%Y-%m-%dT%H:%M:%SZ").replace(
            tzinfo=datetime.timezone.utc)
        rows.append((when, name))
    return rows


def pyephem_body(body):
    return {"sun": ephem.Sun, "moon": ephem.Moon, "mars": ephem.Mars}[body]()


def pyephem_observer(body, site):
    observer = ephem.Observer()
    observer.lon = str(site[0])
    observer.lat = str(site[1])
    observer.elevation = 0
    observer.pressure = 0
    observer.horizon = {"sun": "-0:50", "moon": "-0:34", "mars": "0"}[body]
    return observer


def check_pyephem(body, site, rows, failures):
    use_center = body != "moon"
    for when, name in rows:
        observer = pyephem_observer(body, site)
        target = pyephem_body(body)
        if name in ("up all day", "down all day"):
            if body != "sun":
                continue
            observer.date = ephem.Date(when) + 0.5
            try:
                observer.next_rising(target, use_center=use_center)
                failures.append("%s %r %s: PyEphem finds a rising" % (body, site, when))
            except ephem.AlwaysUpError:
                ok = name == "up all day"
            except ephem.NeverUpError:
                ok = name == "down all day"
            else:
                continue
            if not ok:
                failures.append("%s %r %s: %s, PyEphem says otherwise" % (body, site, when, name))
            continue
        if name not in ("rise", "set", "transit"):
            continue
        observer.date = ephem.Date(when) - 0.3
        if name == "rise":
            found = observer.next_rising(target, use_center=use_center)
        elif name == "set":
            found = observer.next_setting(target, use_center=use_center)
        else:
            found = observer.next_transit(target)
        error = abs((found.datetime().replace(tzinfo=datetime.timezone.utc) - when)
                    .total_seconds())
        WORST["pyephem"] = max(WORST["pyephem"], error)
        if error > PYEPHEM_TOLERANCE_S:
            failures.append("%s %r %s %s: PyEphem %s, %.1f s" % (body, site, when, name, found,
                                                                error))


TWILIGHT_NAMES = {(0, 1): "astronomical dawn", (1, 0): "astronomical dusk",
                  (1, 2): "nautical dawn", (2, 1): "nautical dusk",
                  (2, 3): "civil dawn", (3, 2): "civil dusk",
                  (3, 4): "rise", (4, 3): "set"}


def skyfield_events(eph, ts, body, site, t0, t1):
    topos = wgs84.latlon(site[1], site[0])
    found = []
    times, values = find_discrete(t0, t1, almanac.meridian_transits(eph, eph[body_key(body)],
                                                                    topos))
    found += [(t, "transit") for t, v in zip(times, values) if v == 1]
    if body == "sun":
        times, values = find_discrete(t0, t1, almanac.dark_twilight_day(eph, topos))
        before = almanac.dark_twilight_day(eph, topos)(t0)
        for t, v in zip(times, values):
            found.append((t, TWILIGHT_NAMES[(int(before), int(v))]))
            before = v
        return found
    observer = eph["earth"] + topos
    target = eph[body_key(body)]

    def is_up(t):
        apparent = observer.at(t).observe(target).apparent()
        altitude, _, distance = apparent.altaz()
        horizon = 0.0
        if body == "moon":
            horizon = -34.0 / 60 - numpy.degrees(numpy.arcsin(MOON_RADIUS_KM / distance.km))
        return altitude.degrees >= horizon

    is_up.step_days = 0.04
    times, values = find_discrete(t0, t1, is_up)
    found += [(t, "rise" if v else "set") for t, v in zip(times, values)]
    return found


def body_key(body):
    return {"sun": "sun", "moon": "moon", "mars": "mars barycenter"}[body]


def check_skyfield(eph, ts, body, site, start, rows, failures):
    y, m, d = (int(x) for x in start.split("-"))
    t0 = ts.utc(y, m, d)
    t1 = ts.utc(y, m, d + 3)
    theirs = sorted(((t.utc_datetime(), name) for t, name in
                     skyfield_events(eph, ts, body, site, t0, t1)), key=lambda e: e[0])
    ours = [(when, name) for when, name in rows if not name.endswith("all day")]
    if [n for _, n in ours] != [n for _, n in theirs]:
        failures.append("%s %r %s: events %s, Skyfield's %s" % (
            body, site, start, [n for _, n in ours], [n for _, n in theirs]))
        return
    for (when, name), (their_when, _) in zip(ours, theirs):
        error = abs((their_when - when).total_seconds())
        WORST["skyfield"] = max(WORST["skyfield"], error)
        # orbpos-sky writes whole seconds: half of one is its rounding.
        if error > SKYFIELD_TOLERANCE_S + 0.5:
            failures.append("%s %r %s %s: Skyfield %s, %.1f s" % (body, site, when, name,
                                                                 their_when, error))


def main():
    sky, kernel = sys.argv[1], sys.argv[2]
    eph = load_file(kernel)
    ts = load.timescale()
    failures = []
    for start, end in SPANS:
        y, m, d = (int(x) for x in start.split("-"))
        dut1 = float(ts.utc(y, m, d + 1.5).dut1)
        for body in BODIES:
            for site in SITES:
                check_pyephem(body, site, events_of(sky, body, site, start, end, 0.0), failures)
                check_skyfield(eph, ts, body, site, start,
                               events_of(sky, body, site, start, end, dut1), failures)
    print("worst: PyEphem %.2f s, Skyfield %.2f s (whole seconds written)" % (
        WORST["pyephem"], WORST["skyfield"]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
