#!/usr/bin/env bash
# Drives the real quastor.exe under Wine in a private X server, as a person would, against a real
# PostgreSQL through Wine's ODBC32, which hands every call to the host's unixODBC and psqlODBC.
#   run_wine_e2e.sh <quastor.exe> <scenario>
# Scenarios:
#   report         user name, Tab, password, Return; the success box dismissed with Return;
#                  exit 0 and BRMSKonf.dat in the Wine user's desktop folder, byte for byte
#                  what the Linux program writes for the same data (tests/e2e/run_e2e.sh)
#   retry          a wrong password first: the error box, then the right password typed straight
#                  away (the focus is back in the emptied password box, the user name kept)
#                  and Return give the same report
#   no-datasource  no Brimsel data source: the error box before the form, exit 0, no file
# WINEPREFIX and HOME name the run's private prefix (tests/windows/wine_prefix.sh). The
# cluster of QUASTOR_TEST_PG_STATE is used when it names one; otherwise the script starts its
# own. With QUASTOR_SCREENSHOTS=<dir> it saves the screen with the form and with each box.
set -euo pipefail

quastor_exe=$(readlink -f "$1")
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
support="$here/../support"
# shellcheck source=../support/e2e_common.sh
. "$support/e2e_common.sh"
: "${WINEPREFIX:?the private prefix}"
export WINEDEBUG=-all

work=$(mktemp -d /tmp/quastor-wine-e2e.XXXXXX)
chmod 755 "$work"
xvfb_pid=""
quastor_pid=""
own_cluster=""
cleanup() { e2e_cleanup; }
trap cleanup EXIT

fail() {
  echo "FAIL ($scenario): $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "/tmp/quastor-wine-e2e-$scenario-failure.png" 2>/dev/null || true
  fi
  exit 1
}

screenshot() {
  [ -n "${QUASTOR_SCREENSHOTS:-}" ] || return 0
  mkdir -p "$QUASTOR_SCREENSHOTS"
  sleep 0.5
  import -window root "$QUASTOR_SCREENSHOTS/$scenario-$1.png"
}

# --- the database ---
# shellcheck source=../support/e2e_database.sh
. "$support/e2e_database.sh"
e2e_create_database wine_e2e
trap 'drop_db; cleanup' EXIT

# --- the host's ODBC configuration, which Wine's ODBC32 reaches through unixODBC ---
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
mkdir -p "$work/odbc"
printf '[PostgreSQL ANSI]\nDriver=/usr/lib/%s/odbc/psqlodbca.so\n' "$multiarch" >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
if [ "$scenario" = no-datasource ]; then
  printf '[Brimsel]\nDriver=PostgreSQL ANSI\n' >"$work/odbc-user.ini"
else
  printf '[BrimselN]\nDriver=PostgreSQL ANSI\nServername=%s\nPort=%s\nDatabase=%s\n' \
    "$PGHOST" "$PGPORT" "$db" >"$work/odbc-user.ini"
fi

# --- the Wine user's desktop folder ---
desktop=$(winepath -u "$(wine cmd /c echo %USERPROFILE%\\Desktop 2>/dev/null | tr -d '\r')")
[ -d "$desktop" ] || fail "no desktop folder in the prefix"
report_file="$desktop/BRMSKonf.dat"
rm -f -- "$report_file"

# --- the X server ---
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_until 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

env -u PGPASSWORD -u PGUSER -u PGHOST -u PGPORT ODBCSYSINI="$work/odbc" \
  ODBCINI="$work/odbc-user.ini" wine "$quastor_exe" >"$work/quastor.out" 2>"$work/quastor.err" &
quastor_pid=$!

visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
window_count_reaches() { [ "$(visible_windows "$1" | wc -l)" -ge "$2" ]; }
focus() { xdotool windowfocus --sync "$1"; }

wait_for_exit() {
  local deadline=$((SECONDS + 60))
  while kill -0 "$quastor_pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "Quastor did not end"
    sleep 0.2
  done
  set +e
  wait "$quastor_pid"
  exit_code=$?
  set -e
  quastor_pid=""
}

# Dismisses the message box whose title matches with Return.
dismiss_box() {
  local title=$1 expected_count=$2 shot=$3
  wait_until 60 window_count_reaches "$title" "$expected_count" || fail "no message box '$title'"
  local box
  box=$(visible_windows "$title" | tail -1)
  screenshot "$shot"
  sleep 0.5
  focus "$box"
  xdotool key Return
}

if [ "$scenario" = no-datasource ]; then
  dismiss_box '^Quastor - Fehler$' 1 error-box
  wait_for_exit
  [ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
  [ ! -e "$report_file" ] || fail "a report file was written"
  echo "PASS ($scenario)"
  exit 0
fi

# Wine starts slowly the first time in a prefix.
wait_until 60 window_count_reaches '^Quastor$' 1 || fail "the form did not appear"
form=$(visible_windows '^Quastor$' | head -1)
sleep 1
focus "$form"
xdotool type --delay 30 "$user"
xdotool key Tab
if [ "$scenario" = retry ]; then
  xdotool type --delay 30 'Fa1sch;Wort'
  xdotool key Return
  dismiss_box '^Quastor - Fehler$' 1 connect-error-box
  wait_until 30 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Quastor - Fehler$')\" ]" ||
    fail "the error box stayed"
  [ ! -e "$report_file" ] || fail "a report file was written after the wrong password"
  kill -0 "$quastor_pid" 2>/dev/null || fail "Quastor ended after the wrong password"
  focus "$form"
fi
xdotool type --delay 30 "$password"
screenshot form
xdotool key Return

wait_until 60 test -e "$report_file" || fail "no report file"
dismiss_box '^Quastor$' 2 success-box
wait_for_exit
[ "$exit_code" -eq 0 ] || fail "exit code $exit_code"

e2e_report_is_expected "$report_file" || fail "BRMSKonf.dat differs from the expected bytes"
rm -f -- "$report_file"
echo "PASS ($scenario)"
