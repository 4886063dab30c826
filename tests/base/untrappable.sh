#!/usr/bin/env bash
# Where the floating-point traps cannot be enabled, as under valgrind, which
# emulates the processor without them, the program computes nothing: it says
# so and ends with status 3, so an unseen fault can never be printed as a
# result with status 0.
#   tests/base/untrappable.sh ORBPOS_BINARY ELEMENTS_DIR
# (orbpos-table is taken from beside ORBPOS_BINARY)
set -uo pipefail
orbpos=$1
elements=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for date in "2026 12 20" "2461394.5"; do
    # shellcheck disable=SC2086 # the date is meant to split into arguments
    (cd "$elements" && valgrind -q --tool=none "$orbpos" mars $date >"$work/out" 2>"$work/err")
    status=$?
    if [ "$status" -ne 3 ] || [ -s "$work/out" ] ||
        [ "$(cat "$work/err")" != "orbpos: floating-point traps cannot be enabled" ]; then
        echo "FAIL for mars $date: status $status, stdout '$(cat "$work/out")', stderr '$(cat "$work/err")'"
        exit 1
    fi
done
table=$1
table=${table%/*}/orbpos-table
(cd "$elements" && valgrind -q --tool=none "$table" mars 2451545 2451546 1 >"$work/out" 2>"$work/err")
status=$?
if [ "$status" -ne 3 ] || [ "$(cat "$work/out")" != "$(printf '# JD\tL\tlambda\tbeta\tR')" ] ||
    [ "$(cat "$work/err")" != "orbpos-table: floating-point traps cannot be enabled" ]; then
    echo "FAIL for orbpos-table: status $status, stdout '$(cat "$work/out")', stderr '$(cat "$work/err")'"
    exit 1
fi
echo "untrappable runs end with status 3 and their message"
