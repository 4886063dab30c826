"""orbpos's planetary magnitudes against Skyfield's (skyfield.magnitudelib,
Debian: python3-skyfield) on a grid of distances, phase angles, latitudes
and dates that takes in both sides of every edge: where a law changes and
where it stops holding.

    /usr/bin/python3 tests/astrometry/skyfield_magnitudes.py MAGNITUDE_PROBE

Two kinds of cases:
  - the laws themselves: Skyfield's per-planet functions (_mercury_magnitude
    and the others, which take r, delta, the phase angle and, for Saturn,
    Uranus and Neptune, the latitudes or the year) and orbpos's on the same
    numbers, to 0.0005 mag; beyond the ranges of the paper's observations
    (below) orbpos gives none, whatever Skyfield gives, and where Skyfield
    gives none (Saturn past 6.5 degrees or a ring tilt of 27, Neptune's phase
    law before 2000) orbpos gives none either;
  - the geometry: Skyfield's planetary_magnitude on a position made of the
    two vectors (the Sun to the observer, the observer to the planet), and
    orbpos's geometry from the same vectors: r, delta and the phase angle to
    1e-9, Saturn's ring latitudes to 2e-6 degrees (Skyfield's pole is a
    vector of 8 digits), V to 0.0005 mag; Uranus
    to 0.0012 mag, since its law takes planetographic latitudes and
    Skyfield gives it planetocentric ones (up to 1.3 degrees apart, 0.00084
    mag a degree).
"""
import math
import random
import subprocess
import sys
import types

import numpy
from skyfield import magnitudelib as m
from skyfield.functions import angle_between, length_of

# The phase-angle ranges, degrees, of Mallama and Hilton (2018)'s
# observations, within which each law holds.
RANGES = {
    "mercury": (2.0, 170.0), "venus": (2.0, 179.0), "mars": (0.0, 120.0),
    "jupiter": (0.0, 130.0), "saturn": (0.0, 6.5), "uranus": (0.0, 154.0),
    "neptune": (0.0, 133.14),
}
# Where a law switches from one equation to the next, degrees.
SWITCHES = {"venus": [163.7], "mars": [50.0], "jupiter": [12.0], "uranus": [3.1],
            "neptune": [1.9]}
DISTANCES = {  # (r, delta) pairs, au
    "mercury": [(0.31, 1.32), (0.4667, 0.549)], "venus": [(0.7184, 0.2660), (0.7282, 1.7284)],
    "mars": [(1.381, 0.372), (1.666, 2.675)], "jupiter": [(4.95, 3.95), (5.45, 6.45)],
    "saturn": [(9.02, 8.03), (10.05, 11.07)], "uranus": [(18.28, 17.3), (20.1, 21.09)],
    "neptune": [(29.8, 28.8), (30.3, 31.3)],
}
SKYFIELD_CODES = {"mercury": 199, "venus": 299, "mars": 499, "jupiter": 599, "saturn": 699,
                  "uranus": 799, "neptune": 899}
J2000_JD = 2451545.0
STEP = 1e-9  # degrees past an edge
LAW_TOLERANCE = 0.0005
GEOMETRY_TOLERANCE = 1e-9
# Skyfield's Saturn pole is the same IAU pole as a vector of 8 digits
# (1e-8 rad, 6e-7 degrees).
LATITUDE_TOLERANCE_DEG = 2e-6


def year_of(tt_jd):
    return 2000.0 + (tt_jd - J2000_JD) / 365.25


def phases(planet):
    low, high = RANGES[planet]
    grid = [0.0, 0.5, 1.0, 5.0, 10.0, 30.0, 60.0, 90.0, 120.0, 150.0, 170.0, 179.0, 180.0]
    edges = [low, high, high + STEP] + ([low - STEP] if low > 0 else [])
    for switch in SWITCHES.get(planet, []):
        edges += [switch - STEP, switch, switch + STEP]
    if planet == "saturn":
        grid = [0.0, 0.01, 0.1, 0.5, 1.0, 2.0, 3.0, 4.5, 6.0, 7.0, 10.0]
    return sorted(set(p for p in grid + edges if 0.0 <= p <= 180.0))


def latitude_pairs(planet):
    if planet == "saturn":
        # (solar, observer): one side, the other, opposite sides (no tilt),
        # the tilt of 27 degrees exactly and just past it.
        return [(0.0, 0.0), (10.0, 12.0), (-10.0, -12.0), (15.0, -3.0), (26.0, 26.5),
                (27.0, 27.0), (27.0 + 1e-7, 27.0 + 1e-7), (26.9, 27.2), (-27.0, -27.0),
                (-28.0, -26.5)]
    if planet == "uranus":
        return [(0.0, 0.0), (-20.29, -20.28), (1.02, 0.97), (-71.16, 55.11), (90.0, -90.0)]
    return [(0.0, 0.0)]


def dates(planet):
    if planet != "neptune":
        return [J2000_JD + 7300.0]
    # 1975, within the fading years, the last day before 2000 and its start,
    # 2020 (after the fading ends in 2000.37).
    return [J2000_JD - 25 * 365.25, J2000_JD - 5 * 365.25, J2000_JD - 1.0, J2000_JD,
            J2000_JD + 20 * 365.25]


def skyfield_law(planet, r, delta, phase, solar, observer, tt_jd):
    if planet == "saturn":
        v = m._saturn_magnitude(r, delta, phase, solar, observer)
    elif planet == "uranus":
        v = m._uranus_magnitude(r, delta, phase, solar, observer)
    elif planet == "neptune":
        v = m._neptune_magnitude(r, delta, phase, year_of(tt_jd))
    else:
        v = getattr(m, "_%s_magnitude" % planet)(r, delta, phase)
    v = float(v)
    return None if math.isnan(v) else v


def law_cases():
    for planet in RANGES:
        for r, delta in DISTANCES[planet]:
            for phase in phases(planet):
                for solar, observer in latitude_pairs(planet):
                    for tt_jd in dates(planet):
                        yield planet, r, delta, phase, solar, observer, tt_jd


def random_vectors(rng, planet):
    distance = DISTANCES[planet][0][0]
    planet_from_sun = numpy.array([rng.gauss(0, 1) for _ in range(3)])
    planet_from_sun *= distance / length_of(planet_from_sun)
    earth_from_sun = numpy.array([rng.gauss(0, 1) for _ in range(3)])
    earth_from_sun /= length_of(earth_from_sun)
    return planet_from_sun, planet_from_sun - earth_from_sun


def skyfield_position(planet, sun_to_observer, observer_to_planet, tt_jd):
    # The attributes planetary_magnitude reads from a position.
    return types.SimpleNamespace(
        target=SKYFIELD_CODES[planet],
        center_barycentric=types.SimpleNamespace(xyz=types.SimpleNamespace(au=sun_to_observer)),
        xyz=types.SimpleNamespace(au=observer_to_planet),
        t=types.SimpleNamespace(J=year_of(tt_jd)))


def run_probe(probe, lines):
    result = subprocess.run([probe], input="".join(l + "\n" for l in lines), check=True,
                            capture_output=True, text=True)
    return result.stdout.splitlines()


def value(text):
    return None if text == "-" else float(text)


def check_laws(probe, failures):
    cases = list(law_cases())
    lines = ["law %s %r %r %r %r %r %r" % c for c in cases]
    answers = run_probe(probe, lines)
    edge_values = 0
    largest = 0.0
    for case, answer in zip(cases, answers):
        planet, phase = case[0], case[3]
        low, high = RANGES[planet]
        expected = skyfield_law(*case) if low <= phase <= high else None
        ours = value(answer)
        if (expected is None) != (ours is None) or (
                ours is not None and abs(ours - expected) > LAW_TOLERANCE):
            failures.append("law %r: orbpos %r, expected %r" % (case, ours, expected))
        elif ours is not None:
            largest = max(largest, abs(ours - expected))
        if ours is not None and phase in (low, high):
            edge_values += 1
    print("%d law cases, %d of them with a value at an edge of a range; largest difference %.3g mag"
          % (len(cases), edge_values, largest))


def check_geometry(probe, failures):
    rng = random.Random(20180810)
    cases = []
    for planet in RANGES:
        for _ in range(200):
            sun_to_planet, observer_to_planet = random_vectors(rng, planet)
            tt_jd = J2000_JD + rng.uniform(-40, 40) * 365.25
            cases.append((planet, sun_to_planet, observer_to_planet, tt_jd))
    lines = ["vectors %s %s %s %r" % (p, " ".join(repr(float(x)) for x in s),
                                      " ".join(repr(float(x)) for x in o), t)
             for p, s, o, t in cases]
    answers = run_probe(probe, lines)
    compared = 0
    largest = {"uranus": 0.0, "others": 0.0}
    for i, (planet, sun_to_planet, observer_to_planet, tt_jd) in enumerate(cases):
        ours = value(answers[2 * i])
        r, delta, phase, solar, observer = (float(x) for x in answers[2 * i + 1].split())
        sun_to_observer = sun_to_planet - observer_to_planet
        expected_phase = angle_between(sun_to_planet, observer_to_planet) * 180 / math.pi
        geometry = [(r, length_of(sun_to_planet), GEOMETRY_TOLERANCE),
                    (delta, length_of(observer_to_planet), GEOMETRY_TOLERANCE),
                    (phase, expected_phase, GEOMETRY_TOLERANCE)]
        if planet == "saturn":
            pole = m._SATURN_POLE
            geometry += [(solar, angle_between(pole, sun_to_planet) * 180 / math.pi - 90,
                          LATITUDE_TOLERANCE_DEG),
                         (observer, angle_between(pole, observer_to_planet) * 180 / math.pi - 90,
                          LATITUDE_TOLERANCE_DEG)]
        for got, want, tolerance in geometry:
            if abs(got - want) > tolerance:
                failures.append("geometry %s %r: %r, expected %r" % (planet, tt_jd, got, want))
        low, high = RANGES[planet]
        position = skyfield_position(planet, sun_to_observer, observer_to_planet, tt_jd)
        expected = float(m.planetary_magnitude(position))
        expected = None if math.isnan(expected) or not low <= expected_phase <= high else expected
        tolerance = 0.0012 if planet == "uranus" else LAW_TOLERANCE
        if (expected is None) != (ours is None) or (
                ours is not None and abs(ours - expected) > tolerance):
            failures.append("vectors %s phase %r: orbpos %r, expected %r"
                            % (planet, expected_phase, ours, expected))
        elif ours is not None:
            key = "uranus" if planet == "uranus" else "others"
            largest[key] = max(largest[key], abs(ours - expected))
        compared += ours is not None
    print("%d geometry cases, %d with a magnitude; largest difference %.3g mag (Uranus %.3g)"
          % (len(cases), compared, largest["others"], largest["uranus"]))


def main():
    probe = sys.argv[1]
    failures = []
    check_laws(probe, failures)
    check_geometry(probe, failures)
    for failure in failures[:40]:
        print(failure)
    if failures:
        print("%d failures" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
