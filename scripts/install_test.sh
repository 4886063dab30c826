#!/usr/bin/env bash
# Installs a built tree with cmake --install into a temporary prefix, then
# builds the Debian package, unpacks it into a temporary root and runs the
# installed program on an installed element file: both must hold the
# expected files, and the program must print the expected report.
#   scripts/install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
root=$(mktemp -d)
prefix=$(mktemp -d)
trap 'rm -rf "$root" "$prefix"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/orbpos bin/orbpos-table bin/orbpos-import bin/orbpos-fit bin/orbpos-sky bin/orbpos-epoch \
    share/man/man1/orbpos.1 share/man/man1/orbpos-table.1 share/man/man1/orbpos-import.1 \
    share/man/man1/orbpos-fit.1 share/man/man1/orbpos-sky.1 share/man/man1/orbpos-epoch.1 \
    share/doc/orbpos/copyright share/orbpos/elements/2000/MERCURY.KPL share/orbpos/elements/2026/MARS.KPL \
    share/orbpos/elements/2035/PLUTO.KPL share/orbpos/elements/2050/PLUTO.KPL \
    share/orbpos/elements/MARS.KPL share/orbpos/de431-1850-2150.bsp \
    share/orbpos/elements/EMB.KPL share/doc/orbpos/README.md share/doc/orbpos/ELEMENT-DATA.md \
    share/doc/orbpos/ACCURACY.md share/doc/orbpos/PERFORMANCE.md; do
    [ -e "$prefix/$file" ] || fail "cmake --install did not install $file"
done
[ "$(find "$prefix/share/orbpos/elements" -maxdepth 1 -name '*.KPL' | wc -l)" -eq 9 ] ||
    fail "not nine element files"
[ "$(find "$prefix/share/orbpos/elements" -mindepth 2 -name '*.KPL' | wc -l)" -eq 459 ] ||
    fail "not 459 yearly element files (nine a year, 2000 to 2050)"

(cd "$build" && cpack -G DEB >/dev/null)
deb="$build/orbpos_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "$deb was not built"
for field in "Package: orbpos" "Version: $version" "Section: science" " License: MIT."; do
    dpkg-deb -f "$deb" | grep -qx "$field" || fail "no '$field' in the control file"
done
if dpkg-deb -f "$deb" | grep -q '^Depends:'; then
    fail "the static program should depend on nothing"
fi
dpkg-deb -x "$deb" "$root"
for file in usr/bin/orbpos usr/bin/orbpos-table usr/bin/orbpos-import usr/bin/orbpos-fit usr/bin/orbpos-sky \
    usr/share/man/man1/orbpos.1 usr/share/man/man1/orbpos-table.1 usr/share/man/man1/orbpos-import.1 \
    usr/share/man/man1/orbpos-fit.1 usr/share/man/man1/orbpos-sky.1 usr/share/orbpos/elements/2030/EMB.KPL usr/share/orbpos/de431-1850-2150.bsp \
    usr/share/doc/orbpos/README.md usr/share/doc/orbpos/copyright \
    usr/share/orbpos/elements/2000/EMB.KPL usr/share/orbpos/elements/2050/NEPTUNE.KPL \
    usr/share/orbpos/elements/MARS.KPL usr/share/orbpos/elements/PLUTO.KPL; do
    [ -e "$root/$file" ] || fail "$file is not in the package"
done
[ "$(find "$root/usr/share/orbpos/elements" -mindepth 2 -name '*.KPL' | wc -l)" -eq 459 ] ||
    fail "not 459 yearly element files in the package"
# orbpos-fit -b finds the installed kernel by itself, from its own directory.
fitted=$(cd / && env -u ORBPOS_KERNEL "$root/usr/bin/orbpos-fit" -b mars 2027-01-01 2027-02-01 | head -1)
[ "$fitted" = "# Elements fitted by orbpos-fit to the positions of mars in $root/usr/bin/../share/orbpos/de431-1850-2150.bsp" ] ||
    fail "orbpos-fit -b did not find the installed kernel: $fitted"
# Mars at J2000.0, labelled form: the bytes of the report (Shift-JIS labels).
expected=$(printf '\x82\x6B = 355.446568\xDF  \x83\xC9 = 359.448303\xDF  \x83\xC0 = -1.419454\xDF  \x82\x71 =   1.3911591')
actual=$(cd / && ASTRPATH="$root/usr/share/orbpos/elements" "$root/usr/bin/orbpos" mars 2451545.0)
if [ "$actual" != "$expected" ]; then
    echo "install_test: the installed program printed something else:" >&2
    printf '%s\n' "$actual" | od -c | head >&2
    exit 1
fi
# The same date from the installed table command, in its exponent form: the
# bytes of orbpos mars 2451545.0E in the README.
table=$(cd / && ASTRPATH="$root/usr/share/orbpos/elements" "$root/usr/bin/orbpos-table" -E mars 2451545 2451545 1)
expected_row=$(printf ' 2.4515450000000000E+06\t 3.5544656794999997E+02\t 3.5944830262416690E+02\t-1.4194542374185037E+00\t 1.3911591150613973E+00')
if [ "$(printf '%s\n' "$table" | sed -n 2p)" != "$expected_row" ]; then
    echo "install_test: the installed orbpos-table printed something else:" >&2
    printf '%s\n' "$table" >&2
    exit 1
fi
# The installed importer turns the published Ceres line into CERES.KPL.
ceres='00001    3.4   0.15 K205V 162.68631   73.73161   80.28698   10.58862  0.0775571  0.21406009   2.7676569  0 MPO492748  6751 115 1801-2019 0.60 M-v 30h Williams   0000      (1) Ceres              20190915'
imported=$(printf '%s\n' "$ceres" | "$root/usr/bin/orbpos-import" -d "$prefix")
[ "$imported" = "$(printf 'CERES.KPL\t(1) Ceres')" ] || fail "the installed orbpos-import printed '$imported'"
[ -s "$prefix/CERES.KPL" ] || fail "the installed orbpos-import wrote no CERES.KPL"
# The installed orbpos-sky finds that file and gives Ceres's place and magnitude.
sky=$(cd "$prefix" && "$root/usr/bin/orbpos-sky" ceres 2019-09-15)
[ "$(printf '%s\n' "$sky" | wc -l)" -eq 2 ] && [ -n "$(printf '%s\n' "$sky" | sed -n 2p | cut -f8)" ] ||
    fail "the installed orbpos-sky printed '$sky'"
echo "install_test: cmake --install and $(basename "$deb") install the programs, which run"
