# Sourced by the end-to-end scripts: what every one of them needs around the program it drives.
# The caller sets $work, $support and, as it goes, $quastor_pid, $xvfb_pid and $own_cluster, and
# defines fail, which reports a failure and exits.

# Polls a command until it succeeds; false after `seconds`.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Stops whatever the script started and removes its working folder.
e2e_cleanup() {
  [ -n "${quastor_pid:-}" ] && kill "$quastor_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${own_cluster:-}" ] && bash "$support/pg_cluster.sh" stop "$own_cluster" >/dev/null 2>&1 || true
  rm -rf -- "$work"
}

# Starts a private X server on a free display and exports DISPLAY; its pid in $xvfb_pid.
# -noreset: by default the server resets whenever its last client leaves, which with xdotool
# polling is after every poll; a client whose connection is accepted just then is dropped, and
# Qt ends with "could not connect to display" (about 1 start in 150 on a loaded machine).
# The display counts as up once a client gets an answer from it.
e2e_start_xvfb() {
  local attempt
  for attempt in 1 2 3; do
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    if xvfb_names_display 30; then
      export DISPLAY=":$(cat "$work/display")"
      wait_until 30 xdotool getdisplaygeometry && return 0
      fail "Xvfb on $DISPLAY does not answer$(e2e_xvfb_log)"
    fi
    # Ended before it named a display (another server took the number first, say): again.
    kill -0 "$xvfb_pid" 2>/dev/null && break
    echo "Xvfb ended at start (attempt $attempt)$(e2e_xvfb_log)" >&2
  done
  fail "Xvfb did not start$(e2e_xvfb_log)"
}

# Waits up to `seconds` for the server started last to write its display number; false at
# once when it has ended.
xvfb_names_display() {
  local deadline=$((SECONDS + $1))
  until grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    kill -0 "$xvfb_pid" 2>/dev/null && [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# The X server's own log for a failure message, when it has one.
e2e_xvfb_log() {
  [ -s "$work/xvfb.log" ] || return 0
  printf '\nthe X server (pid %s) said:\n%s' "${xvfb_pid:-?}" "$(tail -c 3000 "$work/xvfb.log")"
}

# The host's ODBC configuration for the program: the "PostgreSQL ANSI" driver in
# $work/odbc/odbcinst.ini, an empty system odbc.ini there (ODBCSYSINI=$work/odbc), and the user
# file $work/odbc-user.ini (ODBCINI) with the text given. QUASTOR_TEST_ODBC_DRIVER_DIR names the
# driver folder of another bitness (the i386 one in the 32-bit Wine's root).
e2e_write_odbc_config() {
  local driver_dir=${QUASTOR_TEST_ODBC_DRIVER_DIR:-}
  [ -n "$driver_dir" ] || driver_dir=/usr/lib/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)/odbc
  mkdir -p "$work/odbc"
  printf '[PostgreSQL ANSI]\nDriver=%s/psqlodbca.so\n' "$driver_dir" >"$work/odbc/odbcinst.ini"
  : >"$work/odbc/odbc.ini"
  printf '%s' "$1" >"$work/odbc-user.ini"
}

# The section of a data source on the test database, as odbc.ini text. With
# e2e_client_encoding set (e.g. WIN1252), the driver asks the server for that encoding, as
# psqlODBC on Windows asks for the ANSI code page.
e2e_datasource_section() {
  printf '[%s]\nDriver=PostgreSQL ANSI\nServername=%s\nPort=%s\nDatabase=%s\n' "$1" "$PGHOST" "$PGPORT" "$db"
  e2e_client_encoding_setting
}
e2e_client_encoding_setting() {
  [ -z "${e2e_client_encoding:-}" ] || printf "ConnSettings=SET client_encoding TO '%s'\n" "$e2e_client_encoding"
}

visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
window_count_reaches() { [ "$(visible_windows "$1" | wc -l)" -ge "$2" ]; }
no_window() { [ -z "$(visible_windows "$1")" ]; }
# Gives the window the keyboard (no window manager here).
# Bounded: a window that never takes the focus (gone, or its program hung) fails the test.
focus() { timeout 20 xdotool windowfocus --sync "$1" || fail "window $1 did not take the focus"; }

# Saves the screen as $QUASTOR_SCREENSHOTS/<scenario>-<name>.png when that folder is asked for.
e2e_screenshot() {
  [ -n "${QUASTOR_SCREENSHOTS:-}" ] || return 0
  mkdir -p "$QUASTOR_SCREENSHOTS"
  sleep 0.5
  import -window root "$QUASTOR_SCREENSHOTS/$scenario-$1.png"
}

# Waits up to `seconds` for the `count`-th visible window whose title matches, shows it in the
# screenshot `shot` when screenshots are asked for, and dismisses it with Return.
dismiss_box() {
  local title=$1 count=$2 seconds=$3 shot=${4:-box}
  wait_until "$seconds" window_count_reaches "$title" "$count" || fail "no message box '$title'"
  local box
  box=$(visible_windows "$title" | tail -1)
  e2e_screenshot "$shot"
  sleep 0.3
  focus "$box"
  xdotool key Return
}

# Waits up to `seconds` for the program to end; its exit code in $exit_code.
e2e_wait_for_exit() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$quastor_pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "Quastor did not end"
    sleep 0.1
  done
  set +e
  wait "$quastor_pid"
  exit_code=$?
  set -e
  quastor_pid=""
}

# Presses "Start" of the form in window $1 the way the scenario names: a mouse click on the
# button (retry-click), Tab to the button and Space (retry-space), or Return in the password box.
e2e_press_start() {
  case "$scenario" in
    *retry-click)
      # The button's centre from its dialog-unit rectangle (80, 105, 40, 14) in the form's
      # 198 x 125; without a window manager the window is exactly the form's client area.
      local WIDTH HEIGHT X Y SCREEN WINDOW
      eval "$(xdotool getwindowgeometry --shell "$1")"
      xdotool mousemove --window "$1" $((WIDTH * 100 / 198)) $((HEIGHT * 112 / 125)) click 1
      ;;
    *retry-space)
      xdotool key Tab
      xdotool key space
      ;;
    *) xdotool key Return ;;
  esac
}

# Fails unless the program's standard error ($work/quastor.err) holds the log line of the
# refused connect (after `lead`, a pattern for what the platform puts before it; psqlODBC
# reports a refused login as 08001 with the server's message), and unless neither password nor
# any connect string appears anywhere in its output.
e2e_check_odbc_log() {
  local lead=$1 secret
  grep -q "${lead}quastor.odbc: SQLDriverConnectW\?: SQL_ERROR (-1) \[08001\] native [0-9]*: .*password authentication failed" \
    "$work/quastor.err" || fail "the log lacks the failed connect: $(cat "$work/quastor.err")"
  for secret in "$password" "$wrong_password" "PWD=" "UID="; do
    ! grep -qF -- "$secret" "$work/quastor.out" "$work/quastor.err" || fail "the output holds '$secret'"
  done
}

# --- waiting on the database: a silent server, a held lock, the close request, the box's text ---

# Builds tests/support/x_request.c into $work/x_request with the host's compiler (libX11).
e2e_build_x_request() {
  cc -O -o "$work/x_request" "$support/x_request.c" -lX11 || fail "cannot build x_request"
}

# Asks window $1 to close the way a window manager does for the close button and Alt+F4.
e2e_request_close() { "$work/x_request" close "$1" || fail "cannot send the close request"; }

# The text of the message box in window $1: Ctrl+C copies it, as on Windows, and the clipboard is
# read back; into $box_text.
e2e_read_box_text() {
  focus "$1"
  xdotool key ctrl+c
  local attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    box_text=$("$work/x_request" clipboard 2>/dev/null | tr -d '\r') && [ -n "$box_text" ] && return 0
    sleep 0.3
  done
  fail "the message box's text cannot be copied"
}

# A TCP server on 127.0.0.1 that takes connections and never reads or answers, like a hung server
# behind a working network; its port in $silent_port, pid in $listener_pid. After
# e2e_wake_listener it hands the connections that come then to the test's PostgreSQL (its
# socket in $PGHOST): a server that has come back.
e2e_start_silent_listener() {
  python3 -c '
import os, socket, sys, threading
wake, target = sys.argv[1], sys.argv[2]
def pump(source, sink):
    while data := source.recv(65536):
        sink.sendall(data)
    sink.shutdown(socket.SHUT_WR)
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
print(server.getsockname()[1], flush=True)
held = []
while True:
    client, _ = server.accept()
    if not os.path.exists(wake):
        held.append(client)
        continue
    upstream = socket.socket(socket.AF_UNIX)
    upstream.connect(target)
    for a, b in ((client, upstream), (upstream, client)):
        threading.Thread(target=pump, args=(a, b), daemon=True).start()
' "$work/listener.wake" "$PGHOST/.s.PGSQL.$PGPORT" >"$work/listener.port" &
  listener_pid=$!
  wait_until 10 grep -q '^[0-9]' "$work/listener.port" || fail "the silent listener did not start"
  silent_port=$(cat "$work/listener.port")
}
e2e_wake_listener() { : >"$work/listener.wake"; }

# A data source section of the silent listener, as odbc.ini text.
e2e_silent_datasource_section() {
  printf '[%s]\nDriver=PostgreSQL ANSI\nServername=127.0.0.1\nPort=%s\nDatabase=%s\n' "$1" "$silent_port" "$db"
  e2e_client_encoding_setting
}

# Another session takes dba.konfiguration for itself and keeps it in an open transaction; true
# once the lock is granted. A read of the table waits for it.
lock_holder="quastor_e2e_lock_$$"
e2e_hold_table_lock() {
  PGAPPNAME=$lock_holder psql -q -X -d "$db" >/dev/null 2>&1 <<'SQL' &
BEGIN;
LOCK TABLE dba.konfiguration IN ACCESS EXCLUSIVE MODE;
SELECT pg_sleep(3600);
SQL
  wait_until 30 lock_is_held || fail "the other session did not get the lock"
}
lock_is_held() {
  [ "$(psql -X -At -d "$db" -c "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a USING (pid)
        WHERE a.application_name = '$lock_holder' AND l.mode = 'AccessExclusiveLock' AND l.granted")" -ge 1 ]
}
# A sleeping backend does not notice that its client has gone: ends it by its name.
e2e_release_table_lock() {
  psql -X -q -d postgres -c "SELECT pg_terminate_backend(pid) FROM pg_stat_activity
        WHERE application_name = '$lock_holder'" >/dev/null 2>&1 || true
}
# True while a session of the test's user waits for a lock.
user_waits_for_lock() {
  [ "$(psql -X -At -d postgres -c "SELECT count(*) FROM pg_stat_activity
        WHERE usename = '$user' AND wait_event_type = 'Lock'")" -ge 1 ]
}
# True once no session of the test's user is left.
user_has_no_session() {
  [ "$(psql -X -At -d postgres -c "SELECT count(*) FROM pg_stat_activity WHERE usename = '$user'")" -eq 0 ]
}

# Covers window $1 with a plain red window for a moment: once it is gone, the form must have
# drawn itself again (a window that does not repaint keeps the red).
e2e_check_repaint_after_cover() {
  local WIDTH HEIGHT X Y SCREEN WINDOW cover
  eval "$(xdotool getwindowgeometry --shell "$1")"
  convert -size "${WIDTH}x${HEIGHT}" xc:red "$work/cover.png"
  display -geometry "+$X+$Y" -title cover "$work/cover.png" &
  cover=$!
  wait_until 20 window_count_reaches '^cover$' 1 || fail "the covering window did not appear"
  sleep 1
  e2e_screenshot covered
  kill "$cover"
  wait "$cover" 2>/dev/null || true
  wait_until 10 no_window '^cover$' || fail "the covering window stayed"
  sleep 1
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$work/uncovered.png"
  local red
  red=$(convert "$work/uncovered.png" -fill black +opaque red -fill white -opaque red -format '%[fx:mean]' info:)
  # Some red may stay in no widget at all; most of the form must be drawn again.
  awk -v r="$red" 'BEGIN { exit !(r < 0.05) }' || fail "the form was not repainted after it was uncovered (red part $red)"
}

# --- scenarios of a Start that waits, the same on both programs ---
# They need $user, $password, $quastor_pid, $report_file and, for a close, the old report's copy
# in $work/old-report. QUASTOR_TEST_LOGIN_TIMEOUT is the program's login timeout (the build's
# QUASTOR_LOGIN_TIMEOUT).
login_timeout=${QUASTOR_TEST_LOGIN_TIMEOUT:-30}
expected_lead=$'Es konnte keine Verbindung zur Brimsel-Datenbank hergestellt werden.\n\n'
ask_administrator='Bitte wenden Sie sich an den Administrator, der die Datenquelle eingerichtet hat.'

# Types the user name and password into the focused form and presses Start with Return; the time
# of the press in $started (seconds, fractional).
e2e_type_login_and_start() {
  xdotool type --delay "${type_delay:-20}" "$user"
  xdotool key Tab
  xdotool type --delay "${type_delay:-20}" "$password"
  started=$EPOCHREALTIME
  xdotool key Return
}
seconds_since() { awk -v from="$1" -v now="$EPOCHREALTIME" 'BEGIN { printf "%.1f", now - from }'; }

# Fails unless box $1 shows `expected` whole, and never the password advice. A caller whose boxes
# do not copy their text (box_text_readable=no) has only the screenshot.
expect_box_text() {
  local box=$1 expected=$2
  [ "${box_text_readable:-yes}" = yes ] || return 0
  e2e_read_box_text "$box"
  [[ "$box_text" == *"$expected"* ]] || fail "the box says: $box_text"
  [[ "$box_text" != *Passwort* ]] || fail "the box blames the password: $box_text"
}

# Start waits on the silent server in the form $1: the form repaints, and within the login timeout
# and a margin the box says that the server did not answer; dismissed, the form stays.
expect_no_answer_box() {
  local form=$1 took box
  sleep 1
  e2e_screenshot waiting
  e2e_check_repaint_after_cover "$form"
  e2e_screenshot repainted
  wait_until $((login_timeout + 20)) window_count_reaches '^Quastor - Fehler$' 1 ||
    fail "no message within $((login_timeout + 20)) s"
  took=$(seconds_since "$started")
  # Not an answer of some other failure: the wait was the login timeout's.
  awk -v t="$took" -v limit="$login_timeout" 'BEGIN { exit !(t >= limit - 1) }' ||
    fail "the box came after $took s, before the login timeout of $login_timeout s"
  box=$(visible_windows '^Quastor - Fehler$' | tail -1)
  expect_box_text "$box" "${expected_lead}Der Datenbankserver der Datenquelle 'BrimselN' hat nicht innerhalb von $login_timeout Sekunden geantwortet."$'\n\n'"Bitte versuchen Sie es später noch einmal oder wenden Sie sich an den Administrator, der die Datenquelle eingerichtet hat."
  e2e_screenshot no-answer-box
  echo "the no-answer box came after $took s (login timeout $login_timeout s)"
  focus "$box"
  xdotool key Return
  wait_until 10 no_window '^Quastor - Fehler$' || fail "the error box stayed"
  kill -0 "$quastor_pid" 2>/dev/null || fail "Quastor ended after the no-answer box"
  [ ! -e "$report_file" ] || fail "a report file was written"
}

# The driver box for form $1; then the form stays open and closes with exit 0, no file.
expect_driver_box_and_form() {
  expect_error_box_and_form "$1" driver-box \
    "${expected_lead}Der ODBC-Treiber der Datenquelle 'BrimselN' ist nicht installiert oder kann nicht geladen werden."$'\n\n'"$ask_administrator"
}

# A connect that fails in the form $1 shows the error box with the text $3 (and, where the box's
# text can be read, $4 among the details copied with it; its screenshot named $2); dismissed, the
# form stays, and closed, the program ends with 0 and no report.
expect_error_box_and_form() {
  local form=$1 shot=$2 text=$3 details=${4:-} box
  wait_until 30 window_count_reaches '^Quastor - Fehler$' 1 || fail "no message box"
  box=$(visible_windows '^Quastor - Fehler$' | tail -1)
  expect_box_text "$box" "$text"
  if [ -n "$details" ] && [ "${box_text_readable:-yes}" = yes ]; then
    [[ "$box_text" == *"$details"* ]] || fail "the details lack the driver's words: $box_text"
  fi
  e2e_screenshot "$shot"
  focus "$box"
  xdotool key Return
  wait_until 10 no_window '^Quastor - Fehler$' || fail "the error box stayed"
  kill -0 "$quastor_pid" 2>/dev/null || fail "Quastor ended after the box"
  e2e_request_close "$form"
  e2e_wait_for_exit 10
  [ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
  [ ! -e "$report_file" ] || fail "a report file was written"
}

# Start waits (on the silent server, or on the locked table); the form $1 is closed: the program
# ends within 5 s with 0, shows no box, and leaves the old report as it was.
expect_close_ends_the_wait() {
  local form=$1 closed took
  case "$scenario" in
    *close-reading) wait_until 30 user_waits_for_lock || fail "the read does not wait for the lock" ;;
    # The connect is under way (the listener holds it) and far from its timeout.
    *) sleep 2 ;;
  esac
  kill -0 "$quastor_pid" 2>/dev/null || fail "Quastor ended before the close"
  e2e_screenshot waiting
  closed=$EPOCHREALTIME
  e2e_request_close "$form"
  while kill -0 "$quastor_pid" 2>/dev/null; do
    window_count_reaches '^Quastor - Fehler$' 1 && fail "a message box after the close"
    window_count_reaches '^Quastor$' 2 && fail "a second window after the close"
    awk -v t="$(seconds_since "$closed")" 'BEGIN { exit !(t > 5) }' && fail "still running 5 s after the close"
    sleep 0.1
  done
  took=$(seconds_since "$closed")
  e2e_wait_for_exit 1
  echo "the program ended $took s after the close"
  [ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
  cmp -s "$work/old-report" "$report_file" || fail "the old report was changed"
  [ "$(ls -A "$(dirname "$report_file")")" = BRMSKonf.dat ] ||
    fail "left in the desktop folder: $(ls -A "$(dirname "$report_file")")"
  if [[ "$scenario" == *close-reading ]]; then
    # The read was cancelled at the server: its session ended though the lock is still held.
    wait_until 5 user_has_no_session || fail "the program's session is left waiting for the lock"
  fi
}
