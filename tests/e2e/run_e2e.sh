#!/usr/bin/env bash
# Drives the real quastor binary in a private X server, as a person would, against a real
# PostgreSQL through psqlODBC.
#   run_e2e.sh <quastor binary> <scenario>
# Scenarios:
#   report         user name, Tab, password, Return; the success box dismissed with Return;
#                  exit 0 and BRMSKonf.dat byte for byte as expected; no mail program started
#   report-escape  the same with the success box dismissed with Esc
#   mail           "E-Mail erstellen" (Alt+E) in the success box: the stand-in mail program,
#                  the desktop's mailto: handler, gets the maker's address, the subject with the
#                  data source and the report on the desktop as the attachment, byte for byte;
#                  it stays open, and Quastor ends within 4 s of it taking the mail, with 0
#   mail-none      the same without a mailto: handler: the message that the mail program could
#                  not be opened, with the address; once it is dismissed, the desktop folder
#                  shown by the stand-in file manager (no file manager on the session bus, so
#                  xdg-open's folder handler); exit 0, the report as expected
#   mail-none-dbus the same with a stand-in file manager on a private session bus: the report
#                  shown through org.freedesktop.FileManager1.ShowItems, xdg-open not used
#   mail-fails     the stand-in mail program fails at once (xdg-email then ends with 4): the
#                  box says that the mail program could not make the mail, with the address;
#                  then the folder is shown, exit 0
#   mail-locale-c, mail-locale-latin1, mail-locale-utf8, mail-locale-missing
#                  "mail" with the desktop folder "Schreibtisch-Jürgen" (UTF-8) under LC_ALL=C,
#                  de_DE.ISO-8859-1, C.UTF-8 and a locale that is not installed: the mail
#                  program gets the subject and the body exactly (their UTF-8 bytes, line breaks
#                  as CR LF) and the report itself as the attachment
#   mail-locale-latin1-folder  the same under de_DE.ISO-8859-1 with the folder's name in its
#                  bytes ("J\xfcrgen", not UTF-8): no mail program is started; the box says
#                  that the file cannot be attached, then the folder is shown
#   retry          a wrong password first, Start pressed with Return in the password box: the
#                  error box, then the right password typed straight away and Return give the
#                  report (the focus is back in the emptied password box, the user name kept)
#   retry-click    the same with Start clicked with the mouse
#   retry-space    the same with Tab to Start and Space
#   odbc-log       retry with QT_LOGGING_RULES="quastor.odbc.debug=true": the log on standard
#                  error carries the SQLSTATE and message of the failed connect (psqlODBC
#                  reports a refused login as 08001 with the server's message), and neither
#                  password nor any connect string appears anywhere in the program's output
#   no-datasource  no Brimsel data source: the error box before the form, exit 0, no file
#   no-display     no X server reachable: exit 255 and one line on standard error naming the
#                  display; a missing platform plugin: the same with Qt's reason instead
#   command-line   --version and --help answer without a display, exit 0; any other argument
#                  (a toolkit option such as -stylesheet) is refused with exit 2, no window
#   no-answer      the data source names a server that takes the connection and never answers:
#                  while Start waits the form is drawn again after another window covered it;
#                  within the login timeout and a margin the box says that the server did not
#                  answer in that many seconds; then the password box is empty and the form
#                  open: once the server answers, the right password typed at once and Return
#                  give the report
#   close-connecting  the form closed (WM_DELETE_WINDOW, as for the close button or Alt+F4)
#   close-reading     while Start waits on that server, or on the read of a table that another
#                  session holds locked: the program ends within 5 s with 0, no box, the old
#                  BRMSKonf.dat byte for byte; the cancelled read leaves no session behind
#   driver-missing the data source's driver library is not there (unixODBC: 01000 "Can't open
#   driver-unknown lib"), or its driver is not in odbcinst.ini (IM002): the box names the data
#                  source's driver, not the password; the form stays, and closes with exit 0
#   destroy-idle   the form's X window destroyed by another client (XDestroyWindow, as
#                  `xdotool windowclose` does; no close request): the program ends with 0
#   destroy-connecting  the same while Start waits on the silent server: as a close, within 5 s,
#                  exit 0, no box, the old BRMSKonf.dat byte for byte
#   destroy-success-box the success box destroyed: as after OK, exit 0 and the report
#   destroy-error-box   the box of a wrong password destroyed: as after OK, the form stays and
#                  closes with 0
#   display-lost   the X server ends while Start waits on the silent server: exit 1 with Qt's
#                  line, the old BRMSKonf.dat byte for byte
#                  In each, no process of the program is left.
# The waits for helper programs after "E-Mail erstellen" (they run off the window's thread):
#   mail-query-hangs  xdg-mime, asked for the mailto: handler, never answers: meanwhile the form
#                  is drawn again after another window covered it, and its close (WM_DELETE_WINDOW)
#                  ends the program within 5 s with 0, no box, while xdg-mime still hangs; the
#                  report as expected; xdg-mime and its child are ended at the query's bound, so
#                  that no process the program started is left
#   mail-none-dbus-silent  as mail-none-dbus with a file manager on the bus that takes the
#                  ShowItems call and never answers: xdg-open gets the folder after the bound,
#                  exit 0, and no process the program started (dbus-send, xdg-open and what it
#                  ran) is left
#   mail-none-dbus-silent-close  the same, the form closed while the file manager does not
#                  answer: the end within 5 s with 0, xdg-open never used, dbus-send ended at the
#                  bound
# The scenarios shared with the Windows program are written once, in shared_scenarios.sh; this
# script is their adapter for the Qt program under Xvfb and holds the scenarios of Linux only.
# The cluster of the CTest fixture is used when QUASTOR_TEST_PG_STATE names one; otherwise the
# script starts its own. Everything it starts is stopped on the way out.
set -euo pipefail

quastor=$(readlink -f "$1")
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
support="$here/../support"
# shellcheck source=../support/e2e_common.sh
. "$support/e2e_common.sh"
# shellcheck source=shared_scenarios.sh
. "$here/shared_scenarios.sh"

e2e_make_work quastor-e2e
bus_pid=""
file_manager_pid=""
stop_desktop_helpers() {
  [ -s "$work/mail.pid" ] && kill "$(cat "$work/mail.pid")" 2>/dev/null || true
  [ -n "$file_manager_pid" ] && kill "$file_manager_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
}
restore_steps=(stop_desktop_helpers)
trap cleanup EXIT

# --- the adapter of shared_scenarios.sh ---
ui_wait=30
gone_wait=10
type_delay=20
report_eol=$'\n'
box_text_readable=yes
odbc_log_lead='^'
wrong_password='Fa1sch;Wort'
# Ctrl+C copies the box's text, its details among them.
adapter_read_box_texts() {
  e2e_read_box_text "$(visible_windows "^$1\$" | tail -1)"
  texts=$box_text
}
adapter_start_diagnosis() {
  local alive=no
  program_runs && alive=yes
  diagnosis="program still running: $alive"
}
# Under ISO-8859-1 the report is in the locale's character set, as the ANSI code page is: the
# lines after the digest are the expected ones in ISO-8859-1 (the comparison with the UTF-8 bytes
# leaves them in $work/expected).
adapter_report_is_expected() {
  if [[ "$scenario" == mail-locale-latin1* ]]; then
    ! e2e_report_is_expected "$report_file" >/dev/null 2>&1 || fail "the report is UTF-8 under ISO-8859-1"
    cmp -s <(tail -n +2 "$work/expected" | iconv -f UTF-8 -t ISO-8859-1) <(tail -n +2 "$report_file")
  else
    e2e_report_is_expected "$report_file"
  fi
}

# The stand-in mail program's arguments: xdg-email's -compose with the maker's address, the
# subject naming the data source, and the report on the desktop as the attachment.
expect_mail_of_the_report() {
  local compose attachment
  [ "$(head -1 "$mail_record")" = -compose ] || fail "the mail program got: $(cat "$mail_record")"
  compose=$(sed -n 2p "$mail_record")
  [[ "$compose" == *"to='${QUASTOR_TEST_REPORT_EMAIL:?},'"* ]] || fail "not to the maker: $compose"
  [[ "$compose" == *"subject=Konfigurationsbericht%20%28brimseln%29,"* ]] || fail "subject: $compose"
  attachment=$(sed -n "s/.*attachment='\([^']*\)'.*/\1/p" <<<"$compose")
  [ "$attachment" = "$(readlink -f "$report_file")" ] || fail "attachment: $compose"
  cmp -s -- "$attachment" "$report_file" || fail "the attachment is not the report"
}

# The subject and the body as the mail program got them (percent-encoded UTF-8 in its -compose
# argument): byte for byte the program's, the body's line break as CR LF as mailto: links have it.
expect_exact_mail_texts() {
  local compose
  compose=$(sed -n 2p "$mail_record")
  python3 - "$compose" <<'PYTHON' || fail "the texts differ: $compose"
import sys, urllib.parse
fields = {}
for part in sys.argv[1].encode("utf-8", "surrogateescape").split(b","):
    key, _, value = part.partition(b"=")
    fields[key] = value
subject = urllib.parse.unquote_to_bytes(fields[b"subject"])
body = urllib.parse.unquote_to_bytes(fields[b"body"])
expected_body = ("Im Anhang finden Sie den Konfigurationsbericht 'BRMSKonf.dat' unserer "
                 "Brimsel-Datenbank.\r\nDie Datei darf nicht verändert werden.").encode()
if subject != "Konfigurationsbericht (brimseln)".encode() or body != expected_body:
    sys.exit(f"subject {subject!r}, body {body!r}")
PYTHON
}

# A visible window titled "Quastor" that is neither the form nor the success box; into
# $other_box.
other_box_appears() {
  other_box=$(visible_windows '^Quastor$' | grep -vx -e "$form" -e "$success_box" | tail -1)
  [ -n "$other_box" ]
}

if [ "$scenario" = no-display ]; then
  # Runs the program with the platform and display given: exit 255, one line on standard error
  # that matches `pattern`, nothing on standard output, no core dump.
  expect_start_failure() {
    local platform=$1 pattern=$2 code
    set +e
    env -u WAYLAND_DISPLAY DISPLAY=:987 QT_QPA_PLATFORM="$platform" timeout 60 "$quastor" \
      >"$work/out" 2>"$work/err"
    code=$?
    set -e
    [ "$code" -eq 255 ] || fail "$platform: exit code $code, expected 255"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$platform: standard error is not one line: $(cat "$work/err")"
    grep -q -- "$pattern" "$work/err" || fail "$platform: the line does not name the cause: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$platform: standard output is not empty"
    ! ls core* >/dev/null 2>&1 || fail "$platform: core dump"
  }
  # A display number that no server serves.
  expect_start_failure xcb 'Verbindung zur grafischen Oberfläche (Display)'
  # A platform plugin that is not there: not the display's fault, and Qt's reason is named.
  expect_start_failure nosuch 'grafische Oberfläche kann nicht gestartet werden: .*"nosuch"'
  pass
fi

if [ "$scenario" = command-line ]; then
  # No display at all: the answers must not need one.
  run_without_display() {
    set +e
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 60 "$quastor" "$@" \
      >"$work/out" 2>"$work/err"
    code=$?
    set -e
  }
  run_without_display --version
  [ "$code" -eq 0 ] || fail "--version: exit code $code, expected 0: $(cat "$work/err")"
  # One line: the program's name and the project's version (exactly it when CMake names it).
  expected_version=${QUASTOR_VERSION:-}
  [ "$(wc -l <"$work/out")" -eq 1 ] || fail "--version printed more than one line: $(cat "$work/out")"
  if [ -n "$expected_version" ]; then
    [ "$(cat "$work/out")" = "Quastor $expected_version" ] || fail "--version printed: $(cat "$work/out")"
  else
    grep -Eq '^Quastor [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "--version printed: $(cat "$work/out")"
  fi
  [ ! -s "$work/err" ] || fail "--version wrote to standard error: $(cat "$work/err")"

  run_without_display --help
  [ "$code" -eq 0 ] || fail "--help: exit code $code, expected 0: $(cat "$work/err")"
  grep -q '^Aufruf: quastor \[--help | --version\]$' "$work/out" || fail "--help printed: $(cat "$work/out")"
  [ ! -s "$work/err" ] || fail "--help wrote to standard error: $(cat "$work/err")"

  # Options the toolkit would honour: refused before any window, so nothing restyles the form.
  printf 'QDialog { background: red; }\n' >"$work/red.qss"
  for arguments in "-stylesheet $work/red.qss" "-reverse" "--version --help" "extra"; do
    # shellcheck disable=SC2086
    run_without_display $arguments
    [ "$code" -eq 2 ] || fail "'$arguments': exit code $code, expected 2"
    [ ! -s "$work/out" ] || fail "'$arguments' wrote to standard output"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$arguments': standard error is not one line: $(cat "$work/err")"
    grep -q -- "--help" "$work/err" || fail "'$arguments': the line does not show the usage: $(cat "$work/err")"
  done
  pass
fi

# --- the database ---
# shellcheck source=../support/e2e_database.sh
. "$support/e2e_database.sh"
e2e_create_database e2e

# --- a private ODBC configuration and desktop ---
# No Brimsel data source: the one listed has another name.
shared_odbc_config || e2e_write_odbc_config $'[Brimsel]\nDriver=PostgreSQL ANSI\n'
# The locale of the program and its helpers, and the desktop folder's name.
desktop="$work/Schreibtisch"
locale_env=()
case "$scenario" in
  mail-locale-c) locale_env=(LC_ALL=C) ;;
  mail-locale-latin1 | mail-locale-latin1-folder)
    locale_env=(LC_ALL=de_DE.ISO-8859-1 LOCPATH="${QUASTOR_TEST_LOCPATH:?the test locales}")
    [ "$(env "${locale_env[@]}" locale charmap 2>/dev/null)" = ISO-8859-1 ] ||
      fail "de_DE.ISO-8859-1 is not in $QUASTOR_TEST_LOCPATH"
    ;;
  mail-locale-utf8) locale_env=(LC_ALL=C.UTF-8) ;;
  mail-locale-missing)
    locale_env=(LC_ALL=qz_QZ.UTF-8)
    [ "$(env "${locale_env[@]}" locale charmap 2>/dev/null)" = ANSI_X3.4-1968 ] ||
      fail "qz_QZ.UTF-8 is installed"
    ;;
esac
case "$scenario" in
  mail-locale-latin1-folder) desktop="$work/Schreibtisch-J"$'\xfc'"rgen" ;;
  mail-locale-*) desktop="$work/Schreibtisch-Jürgen" ;;
esac
mkdir -p "$work/config" "$desktop"
printf 'XDG_DESKTOP_DIR="%s"\n' "$desktop" >"$work/config/user-dirs.dirs"
# The desktop's handlers, private: the stand-in mail program for mailto: links (not for
# mail-none*) and the stand-in file manager for folders. No session bus answers but in
# mail-none-dbus.
mkdir -p "$work/data/applications" "$work/bin"
cp -- "$here/stand_ins/thunderbird" "$here/stand_ins/file-manager" "$work/bin/"
[[ "$scenario" == mail-none* ]] ||
  printf '[Desktop Entry]\nType=Application\nName=Post\nExec=thunderbird %%u\nMimeType=x-scheme-handler/mailto;\n' \
    >"$work/data/applications/post.desktop"
printf '[Desktop Entry]\nType=Application\nName=Dateien\nExec=file-manager %%u\nMimeType=inode/directory;\n' \
  >"$work/data/applications/files.desktop"
{
  echo '[Default Applications]'
  [[ "$scenario" == mail-none* ]] || echo 'x-scheme-handler/mailto=post.desktop'
  echo 'inode/directory=files.desktop'
} >"$work/config/mimeapps.list"
mail_record="$work/mail"
shown_record="$work/shown"
# ====== the waits for helper programs: their stand-ins (see the block of their checks) ======
hang_record="$work/hang"
file_manager_silent=""
case "$scenario" in
  mail-query-hangs) cp -- "$here/stand_ins/hanging-helper" "$work/bin/xdg-mime" ;;
  mail-none-dbus-silent*) file_manager_silent=yes ;;
esac
# ====== end of the waits' stand-ins ======
bus="unix:path=$work/no-bus"
if [[ "$scenario" == mail-none-dbus* ]]; then
  # A private session bus, and on it the stand-in file manager; it records in its own file, so
  # that xdg-open's folder handler cannot pass for it.
  bus="unix:path=$work/bus"
  dbus-daemon --session --nofork --nopidfile --address="$bus" >"$work/bus.log" 2>&1 &
  bus_pid=$!
  wait_until 10 test -S "$work/bus" || fail "the private session bus did not start"
  DBUS_SESSION_BUS_ADDRESS="$bus" QUASTOR_TEST_SHOWN_RECORD="$work/shown-on-bus" \
    QUASTOR_TEST_FILE_MANAGER_SILENT="$file_manager_silent" \
    "${QUASTOR_TEST_DBUS_FILE_MANAGER:?the stand-in file manager on the bus}" >"$work/file-manager.out" 2>&1 &
  file_manager_pid=$!
  wait_until 10 grep -qx ready "$work/file-manager.out" ||
    fail "the stand-in file manager did not take its name: $(cat "$work/file-manager.out")"
fi

e2e_start_xvfb
e2e_build_x_request
report_file="$desktop/BRMSKonf.dat"
shared_prepare_old_report

log_rules=""
[ "$scenario" = odbc-log ] && log_rules="quastor.odbc.debug=true"
env -u PGPASSWORD -u PGUSER -u PGHOST -u PGPORT -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP \
  -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID -u BROWSER "${locale_env[@]}" QT_QPA_PLATFORM=xcb \
  QT_LOGGING_RULES="$log_rules" ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc-user.ini" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/no-data" XDG_CONFIG_DIRS="$work/no-config" \
  DBUS_SESSION_BUS_ADDRESS="$bus" PATH="$work/bin:$PATH" \
  QUASTOR_TEST_MAIL_RECORD="$mail_record" QUASTOR_TEST_MAIL_STAYS=60 QUASTOR_TEST_SHOWN_RECORD="$shown_record" \
  QUASTOR_TEST_MAIL_FAILS="$([ "$scenario" = mail-fails ] && echo 1)" QUASTOR_TEST_HANG_RECORD="$hang_record" \
  HOME="$work" "$quastor" >"$work/quastor.out" 2>"$work/quastor.err" &
quastor_pid=$!

if [ "$scenario" = no-datasource ]; then
  expect_box_before_the_form
  pass
fi
wait_for_the_form

# --- windows gone from outside: destroyed by another X client, or the display lost ---
if [[ "$scenario" == destroy-* || "$scenario" == display-lost ]]; then
  # The program's processes now (it and any child), all gone once it has ended.
  program_processes() { echo "$quastor_pid"; pgrep -P "$quastor_pid" || true; }
  expect_no_process_left() {
    local pid
    for pid in $1; do
      ! kill -0 "$pid" 2>/dev/null || fail "process $pid is left: $(ps -o args= -p "$pid")"
    done
  }
  destroy_window() { xdotool windowclose "$1" || fail "cannot destroy window $1"; }
  # Ends window $2 by $1 (destroy_window or e2e_request_close): the program ends within 10 s
  # with 0; its processes just before in $processes.
  end_by() {
    processes=$(program_processes)
    "$1" "$2"
    expect_clean_exit 10
  }
  case "$scenario" in
    destroy-idle)
      end_by destroy_window "$form"
      [ ! -e "$report_file" ] || fail "a report file was written"
      ;;
    destroy-connecting)
      # The close of expect_close_ends_the_wait, by destroying the window.
      e2e_request_close() { destroy_window "$1"; }
      e2e_type_login_and_start
      processes=$(program_processes)
      expect_close_ends_the_wait "$form"
      ;;
    destroy-success-box)
      e2e_type_login_and_start
      wait_until 30 window_count_reaches '^Quastor$' 2 || fail "no success box"
      end_by destroy_window "$(visible_windows '^Quastor$' | grep -vx "$form" | tail -1)"
      [ ! -e "$mail_record" ] || fail "a mail program was started"
      e2e_report_is_expected "$report_file" || fail "BRMSKonf.dat differs from the expected bytes"
      ;;
    destroy-error-box)
      password=$wrong_password
      e2e_type_login_and_start
      wait_for_window '^Quastor - Fehler$' 1 30 "no error box"
      destroy_window "$window"
      wait_until 10 no_window '^Quastor - Fehler$' || fail "the error box stayed"
      # What is tested: the program does not end in the second after the box went.
      sleep 1
      program_runs || fail "Quastor ended after the box was destroyed"
      # As after OK: the form is usable and its close ends the program.
      window_count_reaches '^Quastor$' 1 || fail "the form is gone"
      end_by e2e_request_close "$form"
      [ ! -e "$report_file" ] || fail "a report file was written"
      ;;
    display-lost)
      # The X server goes away while Start waits on the silent server: Qt ends the program
      # with 1 and its own line; the old report stays, nothing is left beside it.
      e2e_type_login_and_start
      e2e_wait_for_the_held_connect
      processes=$(program_processes)
      kill "$xvfb_pid"
      xvfb_pid=""
      e2e_wait_for_exit 10
      [ "$exit_code" -eq 1 ] || fail "exit code $exit_code"
      expected_err="The X11 connection broke (error 1). Did the X11 server die?"
      cmp -s "$work/old-report" "$report_file" || fail "the old report was changed"
      [ "$(ls -A "$desktop")" = BRMSKonf.dat ] || fail "left in the desktop folder: $(ls -A "$desktop")"
      ;;
    *) fail "unknown scenario" ;;
  esac
  expect_no_process_left "$processes"
  # Qt's requests on a vanished window fail quietly: nothing else is printed.
  [ "$(cat "$work/quastor.err")" = "${expected_err:-}" ] ||
    fail "Quastor printed: $(head -c 2000 "$work/quastor.err")"
  pass
fi
# --- end of the scenarios of windows gone from outside ---

drive_form_scenario
wait_until "$ui_wait" test -e "$report_file" || fail "no report file"

# The success box, found beside the form, gets the key $1 (alt+e: "E-Mail erstellen").
press_in_the_success_box() {
  wait_until 30 window_count_reaches '^Quastor$' 2 || fail "no success box"
  success_box=$(visible_windows '^Quastor$' | grep -vx "$form" | tail -1)
  e2e_screenshot success-box
  settle_then_focus "$success_box"
  xdotool key "$1"
}

# ====== the waits for helper programs (mail-query-hangs, mail-none-dbus-silent*) ======
# The processes that the program started, found by the environment they have from it (the
# program itself aside): "pid command line" a line.
quastor_helpers() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" != "${quastor_pid:-}" ] || continue
    started_by_quastor "$environ" || continue
    echo "$pid $( { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)"
  done
}
no_quastor_helpers() { [ -z "$(quastor_helpers)" ]; }
started_by_quastor() { { tr '\0' '\n' <"$1"; } 2>/dev/null | grep -qxF "QUASTOR_TEST_HANG_RECORD=$hang_record"; }
# The pid of the program's helper named $1 that runs now: found by its name first, as reading
# every process's environment takes seconds on a loaded machine.
running_helper() {
  local pid
  for pid in $(pgrep -x "$1"); do
    started_by_quastor "/proc/$pid/environ" && echo "$pid" && return 0
  done
  return 1
}
# Gone, or ended and not yet reaped by init.
not_running() { ! kill -0 "$1" 2>/dev/null || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

# The form is closed while a helper does not answer: the program ends within 5 s with 0, and
# shows no box meanwhile.
expect_close_ends_the_handoff() { close_and_expect_end "$form" a_second_window "a box"; }
a_second_window() { window_count_reaches '^Quastor$' 2; }

case "$scenario" in
  mail-query-hangs | mail-none-dbus-silent*)
    press_in_the_success_box alt+e
    case "$scenario" in
      mail-query-hangs)
        wait_until 30 test -s "$hang_record" || fail "xdg-mime was not asked"
        read -r hung_helper hung_child <"$hang_record"
        [ "$(sed -n 2p "$hang_record")" = "query default x-scheme-handler/mailto" ] ||
          fail "xdg-mime was asked: $(sed -n 2p "$hang_record")"
        e2e_screenshot waiting-for-xdg-mime
        e2e_check_repaint_after_cover "$form"
        kill -0 "$hung_helper" 2>/dev/null ||
          fail "xdg-mime was given up before the close could be tried (a machine too slow for the test)"
        expect_close_ends_the_handoff
        kill -0 "$hung_helper" 2>/dev/null || fail "xdg-mime ended before the program: the program waited for it"
        # Ended with its child at the query's bound, though the program is gone.
        wait_until 15 no_quastor_helpers || fail "left running: $(quastor_helpers)"
        not_running "$hung_helper" && not_running "$hung_child" || fail "xdg-mime or its child runs on"
        [ ! -e "$mail_record" ] || fail "a mail program was started"
        ;;
      mail-none-dbus-silent*)
        wait_until 30 other_box_appears || fail "no message after \"E-Mail erstellen\""
        focus "$other_box"
        xdotool key Return
        wait_until 30 test -s "$work/shown-on-bus" || fail "the file manager on the bus was not asked"
        asked=$EPOCHREALTIME
        [ "$(cat "$work/shown-on-bus")" = "file://$desktop/BRMSKonf.dat" ] ||
          fail "the file manager on the bus was asked for: $(cat "$work/shown-on-bus")"
        if [ "$scenario" = mail-none-dbus-silent-close ]; then
          dbus_send=$(running_helper dbus-send) || fail "no dbus-send runs while the file manager does not answer"
          expect_close_ends_the_handoff
          ! not_running "$dbus_send" || fail "dbus-send ended before the program: the program waited for it"
          # Ended at the bound, though the program is gone.
          wait_until 15 no_quastor_helpers || fail "left running: $(quastor_helpers)"
          [ ! -e "$shown_record" ] || fail "the folder was opened after the close"
        else
          wait_until 30 test -s "$shown_record" || fail "the folder was not opened"
          echo "xdg-open got the folder $(seconds_since "$asked") s after the file manager was asked"
          [ "$(cat "$shown_record")" = "$desktop" ] || fail "xdg-open was asked for: $(cat "$shown_record")"
          expect_clean_exit 30
          wait_until 15 no_quastor_helpers || fail "left running: $(quastor_helpers)"
        fi
        ;;
    esac
    e2e_report_is_expected "$report_file" || fail "BRMSKonf.dat differs from the expected bytes"
    pass
    ;;
esac
# ====== end of the waits for helper programs ======
case "$scenario" in
  mail | mail-none* | mail-fails | mail-locale-*) press_in_the_success_box alt+e ;;
esac
case "$scenario" in
  mail)
    wait_until 30 test -e "$mail_record" || fail "the mail program was not started"
    handed_at=$EPOCHREALTIME
    e2e_wait_for_exit 30
    ended_after=$(seconds_since "$handed_at")
    awk -v t="$ended_after" 'BEGIN { exit !(t < 4) }' ||
      fail "Quastor ended ${ended_after} s after the mail program took the mail"
    kill -0 "$(cat "$mail_record.pid")" 2>/dev/null || fail "the mail program did not stay open"
    expect_mail_of_the_report
    ;;
  mail-none*)
    wait_until 30 other_box_appears || fail "no message after \"E-Mail erstellen\""
    e2e_screenshot no-mail-box
    e2e_read_box_text "$other_box"
    [[ "$box_text" == *"Das E-Mail-Programm konnte nicht geöffnet werden."* ]] || fail "the box says: $box_text"
    [[ "$box_text" == *"${QUASTOR_TEST_REPORT_EMAIL:-@}"* ]] || fail "the box lacks the address: $box_text"
    [ ! -e "$shown_record" ] || fail "the folder was shown before the message was dismissed"
    focus "$other_box"
    xdotool key Return
    if [ "$scenario" = mail-none-dbus ]; then
      wait_until 30 test -s "$work/shown-on-bus" || fail "the file manager on the bus was not asked"
      [ "$(cat "$work/shown-on-bus")" = "file://$desktop/BRMSKonf.dat" ] ||
        fail "the file manager on the bus was asked for: $(cat "$work/shown-on-bus")"
      [ ! -e "$shown_record" ] || fail "the folder was opened as well: $(cat "$shown_record")"
    else
      wait_until 30 test -s "$shown_record" || fail "the folder was not shown"
      [ "$(cat "$shown_record")" = "$desktop" ] || fail "the file manager was asked for: $(cat "$shown_record")"
    fi
    e2e_wait_for_exit 30
    ;;
  mail-fails)
    wait_until 30 other_box_appears || fail "no message after the mail program failed"
    e2e_read_box_text "$other_box"
    [[ "$box_text" == *"Das E-Mail-Programm konnte die E-Mail nicht erstellen"* ]] || fail "the box says: $box_text"
    [[ "$box_text" == *"an ${QUASTOR_TEST_REPORT_EMAIL:-@}."* ]] || fail "the box lacks the address: $box_text"
    focus "$other_box"
    xdotool key Return
    wait_until 30 test -s "$shown_record" || fail "the folder was not shown"
    e2e_wait_for_exit 30
    ;;
  mail-locale-latin1-folder)
    wait_until 30 other_box_appears || fail "no message after \"E-Mail erstellen\""
    e2e_screenshot no-attachment-box
    e2e_read_box_text "$other_box"
    [[ "$box_text" == *"kann dem E-Mail-Programm nicht als Anhang übergeben werden"* ]] || fail "the box says: $box_text"
    [ ! -e "$mail_record" ] || fail "a mail program was started: $(cat "$mail_record")"
    focus "$other_box"
    xdotool key Return
    wait_until 30 test -s "$shown_record" || fail "the folder was not shown"
    [ "$(cat "$shown_record")" = "$desktop" ] || fail "the file manager was asked for: $(cat "$shown_record")"
    e2e_wait_for_exit 30
    ;;
  mail-locale-*)
    wait_until 30 test -e "$mail_record" || fail "the mail program was not started"
    e2e_wait_for_exit 30
    expect_mail_of_the_report
    expect_exact_mail_texts
    ;;
  report-escape)
    press_in_the_success_box Escape
    e2e_wait_for_exit 30
    [ ! -e "$mail_record" ] || fail "a mail program was started"
    ;;
  *)
    dismiss_box '^Quastor$' 2 30
    e2e_wait_for_exit 30
    [ ! -e "$mail_record" ] || fail "a mail program was started"
    ;;
esac
[ "$exit_code" -eq 0 ] || fail "exit code $exit_code"

expect_the_report
[ ! -s "$work/quastor.out" ] || fail "Quastor printed to standard output"
# Off unless asked for.
[ "$scenario" = odbc-log ] || ! grep -q 'quastor.odbc' "$work/quastor.err" || fail "the ODBC log is on by default"
pass
