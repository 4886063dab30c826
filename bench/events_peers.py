"""orbpos-sky -E against PyEphem's loop of next_rising, next_transit and
next_setting over the same year, for the Sun, the Moon and Mars at 45 N.
For the Sun the loop also finds the events orbpos-sky prints with them:
each twilight's dawn and dusk, next_rising and next_setting of the centre
at -6, -12 and -18 degrees.

    /usr/bin/python3 bench/events_peers.py ORBPOS_SKY KERNEL

Each figure is the best of three runs, seconds; orbpos-sky's includes its
start and the kernel's opening, as a user runs it.
"""
import subprocess
import sys
import time

import ephem

SITE = (10.0, 45.0)
RUNS = 3


def best(run):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def pyephem_year(name):
    body = {"sun": ephem.Sun, "moon": ephem.Moon, "mars": ephem.Mars}[name]()
    observer = ephem.Observer()
    observer.lon, observer.lat = str(SITE[0]), str(SITE[1])
    observer.pressure = 0
    observer.horizon = {"sun": "-0:50", "moon": "-0:34", "mars": "0"}[name]
    use_center = name != "moon"
    twilight = (observer.copy(), observer.copy(), observer.copy()) if name == "sun" else ()
    for dusk, level in zip(twilight, ("-6", "-12", "-18")):
        dusk.horizon = level
    first = ephem.Date("2020/1/1")
    for day in range(366):
        for find in (lambda: observer.next_rising(body, use_center=use_center),
                     lambda: observer.next_transit(body),
                     lambda: observer.next_setting(body, use_center=use_center)):
            observer.date = first + day
            find()
        for dusk in twilight:
            for find in (lambda: dusk.next_rising(body, use_center=True),
                         lambda: dusk.next_setting(body, use_center=True)):
                dusk.date = first + day
                find()


def main():
    sky, kernel = sys.argv[1], sys.argv[2]
    for name in ("sun", "moon", "mars"):
        args = [sky, "-E", "-e", kernel, "-s", "%r,%r" % SITE, "-b", name, "2020-01-01",
                "2020-12-31"]
        ours = best(lambda: subprocess.run(args, stdout=subprocess.DEVNULL, check=True))
        theirs = best(lambda: pyephem_year(name))
        print("%-5s orbpos-sky -E %.3f s  PyEphem %.3f s  ratio %.2f" % (name, ours, theirs,
                                                                        ours / theirs))


if __name__ == "__main__":
    main()
