#!/usr/bin/env bash
# brmskonf-check.exe under Wine on a report and on altered copies: the verdict, the values read in
# the report's code page, and the exit code of each.
#   run_wine32_check.sh <brmskonf-check.exe> <report in code page 1252>
# WINEPREFIX names the run's private prefix; the Wine in PATH runs the program (the private
# 32-bit one for the 32-bit build).
set -euo pipefail

checker=$(readlink -f "$1")
report=$(readlink -f "$2")
support="$(cd "$(dirname "$0")" && pwd)/../support"
# shellcheck source=../support/e2e_common.sh
. "$support/e2e_common.sh"
# shellcheck source=../support/e2e_wine.sh
. "$support/e2e_wine.sh"
e2e_make_work quastor-wine32-check
trap cleanup EXIT

# Runs the checker with --json on the file named; its output in $output, exit code in $code.
# Under qemu-i386 the Wine session itself crashes now and then (its server gone, the program
# never answering): such a run says nothing of the checker and is made again in a new session,
# at most three times.
check() {
  local attempt
  for attempt in 1 2 3; do
    set +e
    output=$(cd "$work" && WINEDEBUG=-all timeout 90 wine "$checker" --json "$1" 2>"$work/stderr" | tr -d '\r')
    code=${PIPESTATUS[0]}
    set -e
    [ "$code" -ne 124 ] && ! grep -q 'wineserver crashed\|wine client error' "$work/stderr" && return 0
    echo "run_wine32_check.sh: the Wine session broke down on $1 (exit $code); again" >&2
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w || true
  done
}
expect() {
  local file=$1 code_wanted=$2 verdict=$3
  check "$file"
  [ "$code" -eq "$code_wanted" ] || fail "$file: exit code $code, not $code_wanted: $output $(tail -c 1000 "$work/stderr")"
  [[ "$output" == *"\"verdict\":\"$verdict\""* ]] || fail "$file: not $verdict: $output"
}

# The session's start, which a hung Wine service can keep from ever coming (wine32_start.sh
# then tries again in a new session).
[ "$(timeout 90 wine cmd /c echo bereit 2>/dev/null | tr -d '\r')" = bereit ] ||
  start_failed "the Wine session did not start"

cp -- "$report" "$work/unchanged.dat"
# A value changed after the digest was taken.
sed 's/7\.4\.2/7.4.3/' "$report" >"$work/changed.dat"
cmp -s "$report" "$work/changed.dat" && fail "the report holds no version 7.4.2 to change"
printf 'kein Bericht\r\n' >"$work/other.dat"

expect unchanged.dat 0 unchanged
# The values of code page 1252 arrive in the JSON as UTF-8.
[[ "$output" == *'{"name":"Firma","value":"Müller & Söhne; Haustechnik"}'* ]] ||
  fail "the values were not read in code page 1252: $output"
[[ "$output" == *'"configuration_rows":3'* ]] || fail "not three configuration rows: $output"
expect changed.dat 1 changed
expect other.dat 2 not_a_report
echo PASS
