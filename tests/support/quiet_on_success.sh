#!/usr/bin/env bash
# Runs a check and shows what it wrote only if it fails, so that a passing
# test prints nothing; run the check itself to see its report.
#   tests/support/quiet_on_success.sh COMMAND [ARG ...]
set -u
report=$(mktemp)
trap 'rm -f "$report"' EXIT
"$@" >"$report" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
    cat "$report"
fi
exit "$status"
