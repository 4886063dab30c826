"""The peers of orbpos-sky's rows, one date at a time as a user's loop
runs them, each row printed: PyEphem's cheapest loop for an orbit (an
EllipticalBody of tests/table/peers.py's fixed Mars orbit, compute() on a
float date, then a_ra, a_dec and mag), PyEphem's Mars() the same way, and
Skyfield's observe() of Mars's barycentre from the Earth on the kernel.

    /usr/bin/python3 bench/kernel_peers.py elliptical|mars START_JD ROWS STEP_DAYS
    /usr/bin/python3 bench/kernel_peers.py skyfield START_JD ROWS STEP_DAYS KERNEL
"""
import math
import sys

DUBLIN_JD = 2415020.0  # PyEphem counts days from 1899 December 31 12h


def ephem_loop(body, jds):
    for jd in jds:
        body.compute(jd - DUBLIN_JD)
        print('%r\t%r\t%r\t%r' % (jd, float(body.a_ra), float(body.a_dec), body.mag))


def elliptical():
    """tests/table/peers.py's orbit: Mars's elements at J2000 held fixed."""
    import ephem
    epoch_jd = 2451545.0
    perihelion = -23.94362959
    node = 49.55953891
    body = ephem.EllipticalBody()
    body._a = 1.52371034
    body._e = 0.09339410
    body._inc = 1.84969142
    body._Om = node
    body._om = (perihelion - node) % 360
    body._M = (-4.55343205 - perihelion) % 360
    body._epoch_M = epoch_jd - DUBLIN_JD
    body._epoch = epoch_jd - DUBLIN_JD
    body._H = 5.0
    body._G = 0.15
    return body


def skyfield_loop(jds, kernel):
    from skyfield.api import load, load_file
    ts = load.timescale(builtin=True)
    eph = load_file(kernel)
    earth, mars = eph['earth'], eph[4]
    for jd in jds:
        ra, dec, distance = earth.at(ts.tt_jd(jd)).observe(mars).radec()
        print('%r\t%r\t%r\t%r' % (jd, ra._degrees, dec.degrees, distance.au))


def main():
    mode, start, rows, step = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    jds = [start + i * step for i in range(rows)]
    if mode == 'elliptical':
        ephem_loop(elliptical(), jds)
    elif mode == 'mars':
        import ephem
        ephem_loop(ephem.Mars(), jds)
    else:
        skyfield_loop(jds, sys.argv[5])


if __name__ == '__main__':
    main()
