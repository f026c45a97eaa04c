#!/usr/bin/env bash
# The 64-bit quastor.exe under Wine, in a private X server, with a Brimsel data source that only
# 32-bit programs can use: it starts x86\quastor.exe in its folder in its place.
#   run_wine_handover.sh <quastor.exe> <stand-in.exe> <window_texts.exe> <scenario>
# A copy of quastor.exe runs from a folder of its own, with the stand-in (which records its
# arguments in started.txt beside itself and ends with 42) as x86\quastor.exe there.
# Scenarios (the registry written with wine reg, as the ODBC administrators write it):
#   32bit-view   the data source only in the 32-bit view (WOW6432Node) of HKLM
#   user-driver  a user data source whose driver is registered for 32-bit programs only
#                each: the stand-in gets the same arguments, quastor.exe ends with its 42, and
#                no window of Quastor's shows meanwhile
#   missing      the 32-bit view's data source without x86\quastor.exe: the error box says that
#                the 32-bit program is needed (its text read from the window), no form, and
#                the program ends with -1 (255 as the shell sees it)
#   no-handover  a user data source whose driver the 64-bit world has: no hand-over, the form
#                shows and closes with 0, the stand-in untouched
# WINEPREFIX and HOME name the run's private prefix (tests/windows/wine_prefix.sh).
set -euo pipefail

quastor_exe=$(readlink -f "$1")
stand_in_exe=$(readlink -f "$2")
QUASTOR_TEST_WINDOW_TEXTS=$(readlink -f "$3")
scenario=$4
here=$(cd "$(dirname "$0")" && pwd)
support="$here/../support"
# shellcheck source=../support/e2e_common.sh
. "$support/e2e_common.sh"
# shellcheck source=../support/e2e_wine.sh
. "$support/e2e_wine.sh"

e2e_make_work quastor-wine-handover
driver_name='Brimsel Testtreiber'
registry_keys_32=("HKLM\\Software\\ODBC\\ODBC.INI\\BrimselN" "HKLM\\Software\\ODBC\\ODBCINST.INI\\$driver_name")
registry_keys=("HKCU\\Software\\ODBC\\ODBC.INI\\BrimselN" "HKLM\\Software\\ODBC\\ODBCINST.INI\\$driver_name")

remove_registry_keys() {
  local key
  for key in "${registry_keys_32[@]}"; do wine reg delete "$key" /reg:32 /f >/dev/null 2>&1 || true; done
  for key in "${registry_keys[@]}"; do wine reg delete "$key" /f >/dev/null 2>&1 || true; done
}
restore_steps=(remove_registry_keys)
trap cleanup EXIT

reg_add() { wine reg add "$@" /f >/dev/null 2>&1 || fail "wine reg add $*"; }

e2e_start_xvfb
e2e_build_x_request
# The host's driver manager lists no data source: only the registry names one.
mkdir -p "$work/odbc"
: >"$work/odbc/odbc.ini"
: >"$work/odbc/odbcinst.ini"
: >"$work/odbc-user.ini"

# --- the installed layout: quastor.exe, and the 32-bit program in x86\ ---
app="$work/Quastor Programm"
mkdir -p "$app/x86"
cp -- "$quastor_exe" "$app/quastor.exe"
[ "$scenario" = missing ] || cp -- "$stand_in_exe" "$app/x86/quastor.exe"
record="$app/x86/started.txt"

remove_registry_keys
case "$scenario" in
  32bit-view | missing)
    reg_add 'HKLM\Software\ODBC\ODBC.INI\BrimselN' /v Driver /d 'C:\odbc32\brimsel.dll' /reg:32
    ;;
  user-driver)
    reg_add 'HKCU\Software\ODBC\ODBC.INI\BrimselN' /v Driver /d "$driver_name"
    reg_add "HKLM\\Software\\ODBC\\ODBCINST.INI\\$driver_name" /v Driver /d 'C:\odbc32\brimsel.dll' /reg:32
    ;;
  no-handover)
    reg_add 'HKCU\Software\ODBC\ODBC.INI\BrimselN' /v Driver /d "$driver_name"
    reg_add "HKLM\\Software\\ODBC\\ODBCINST.INI\\$driver_name" /v Driver /d 'C:\odbc\brimsel.dll'
    ;;
  *) fail "unknown scenario" ;;
esac

# Arguments with a blank and a character beyond ASCII: the hand-over passes them on unchanged.
arguments=(--eins 'zwei drei' 'Jürgen')
wait_for_idle_prefix
LC_ALL=C.UTF-8 ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc-user.ini" WINEDEBUG=fixme-all \
  wine "$app/quastor.exe" "${arguments[@]}" >"$work/quastor.out" 2>"$work/quastor.err" &
quastor_pid=$!

case "$scenario" in
  32bit-view | user-driver)
    wait_until 60 test -s "$record" || fail "the stand-in was not started"
    # The stand-in stays 3 s: Quastor shows nothing of its own while it waits for it.
    no_window '^Quastor' || fail "a window of Quastor's while the other program runs"
    e2e_wait_for_exit 60
    [ "$exit_code" -eq 42 ] || fail "exit code $exit_code, not the stand-in's 42"
    printf '%s\n' "${arguments[@]}" >"$work/expected-arguments"
    cmp -s "$work/expected-arguments" "$record" ||
      fail "the stand-in got other arguments: $(cat "$record")"
    ;;
  missing)
    wait_until 60 window_count_reaches '^Quastor - Fehler$' 1 || fail "no error box"
    wine_window_texts 'Quastor - Fehler'
    expected='Die Brimsel-Datenquelle ist für 32-Bit-Programme eingerichtet. Dafür wird das 32-Bit-Programm von Quastor ("x86\quastor.exe") benötigt, das nicht gefunden oder nicht gestartet werden konnte.'
    [[ "$texts" == *"$expected"* ]] || fail "the box says: $texts"
    [[ "$texts" == *"Bitte installieren Sie Quastor mit dem x64-Paket"* ]] || fail "the box says: $texts"
    no_window '^Quastor$' || fail "the form opened"
    dismiss_box '^Quastor - Fehler$' 1 30 error-box
    e2e_wait_for_exit 60
    [ "$exit_code" -eq 255 ] || fail "exit code $exit_code, not -1"
    no_window '^Quastor' || fail "a window after the error box"
    ;;
  no-handover)
    wait_until 60 window_count_reaches '^Quastor$' 1 || fail "the form did not appear"
    [ ! -e "$record" ] || fail "the stand-in was started: $(cat "$record")"
    e2e_request_close "$(visible_windows '^Quastor$' | head -1)"
    expect_clean_exit 30
    [ ! -e "$record" ] || fail "the stand-in was started"
    ;;
esac
echo "PASS ($scenario)"
