# Sourced by the end-to-end scripts: what every one of them needs around the program it drives.
# The caller sets $work, $support, $scenario and, as it goes, $quastor_pid, $xvfb_pid,
# $own_cluster, $listener_pid and $db; its exit trap runs cleanup. Wine's part is e2e_wine.sh.

# The exit code of a run that failed before the program's window was there (the session, the
# prefix or the program's start): a start failure, which wine32_start.sh tries again. Not
# CTest's skip code 77.
e2e_start_failure=75

# Reports a failure and exits with 1; start_failed exits with the start failure's code.
fail() {
  e2e_report_failure "$*"
  exit 1
}
start_failed() {
  e2e_report_failure "$*"
  exit "$e2e_start_failure"
}
# The screen as /tmp/<the working folder's kind>-<scenario>-failure.png, the program's standard
# error and the X server's log, as far as the run has them.
e2e_report_failure() {
  local kind=${work:-}
  kind=${kind##*/}
  echo "FAIL (${scenario:-${0##*/}}): $1" >&2
  if [ -n "${DISPLAY:-}" ] && [ -n "$kind" ]; then
    import -window root "/tmp/${kind%.*}-${scenario:-run}-failure.png" 2>/dev/null || true
  fi
  if [ -n "$kind" ] && [ -s "$work/quastor.err" ]; then
    echo "the program's standard error: $(tail -c 2000 "$work/quastor.err")" >&2
  fi
  [ -z "${xvfb_pid:-}" ] || echo "$(e2e_xvfb_log)" >&2
}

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

# The run's state as it goes: what cleanup stops. $work is made by e2e_make_work.
work=""
xvfb_pid=""
quastor_pid=""
own_cluster=""
listener_pid=""
# A working folder /tmp/<kind>.XXXXXX in $work, readable by the programs run as another user.
e2e_make_work() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  chmod 755 "$work"
}

# The caller's steps that put back what its scenario changed (commands, run in order before
# the program is stopped), and what it waits for once the program is gone (Wine: the prefix
# idle).
restore_steps=()
settle_after_program=:

# Stops whatever the script started, puts back what it changed and removes its working folder.
cleanup() {
  local step
  [ -n "${listener_pid:-}" ] && kill "$listener_pid" 2>/dev/null || true
  [ -n "${db:-}" ] && e2e_release_table_lock
  for step in "${restore_steps[@]}"; do
    $step || true
  done
  [ -n "${quastor_pid:-}" ] && kill "$quastor_pid" 2>/dev/null || true
  quastor_pid=""
  $settle_after_program
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "${db:-}" ] && drop_db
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
# Waits up to `seconds` for the `count`-th visible window whose title matches, or fails with
# `what`; the last of them into $window.
wait_for_window() {
  local title=$1 count=$2 seconds=$3 what=$4
  wait_until "$seconds" window_count_reaches "$title" "$count" || fail "$what"
  window=$(visible_windows "$title" | tail -1)
}
# Gives the window the keyboard (no window manager here).
# Bounded: a window that never takes the focus (gone, or its program hung) fails the test.
focus() { timeout 20 xdotool windowfocus --sync "$1" || fail "window $1 did not take the focus"; }
# A window just shown takes its keys after a moment: the toolkit activates it after the X focus
# (Qt defers its focus-in), and a key that comes first misses the window's shortcuts (seen: Alt+E
# lost in the success box on a loaded machine). Nothing on the screen tells that moment.
settle_then_focus() {
  sleep "${settle_seconds:-0.3}"
  focus "$1"
}

# Saves the screen as $QUASTOR_SCREENSHOTS/<scenario>-<name>.png when that folder is asked for.
e2e_screenshot() {
  [ -n "${QUASTOR_SCREENSHOTS:-}" ] || return 0
  mkdir -p "$QUASTOR_SCREENSHOTS"
  # For the picture only, never asked for by a test run: what was just shown is drawn.
  sleep 0.5
  import -window root "$QUASTOR_SCREENSHOTS/$scenario-$1.png"
}

# Waits up to `seconds` for the `count`-th visible window whose title matches, shows it in the
# screenshot `shot` when screenshots are asked for, and dismisses it with Return.
dismiss_box() {
  local title=$1 count=$2 seconds=$3 shot=${4:-box}
  wait_for_window "$title" "$count" "$seconds" "no message box '$title'"
  e2e_screenshot "$shot"
  settle_then_focus "$window"
  xdotool key Return
}

# Waits up to `seconds` for the program to end; its exit code in $exit_code.
e2e_wait_for_exit() {
  wait_until "$1" program_ended || fail "Quastor did not end"
  set +e
  wait "$quastor_pid"
  exit_code=$?
  set -e
  quastor_pid=""
}
program_ended() { ! kill -0 "$quastor_pid" 2>/dev/null; }
# Waits up to `seconds` for the program to end with 0.
expect_clean_exit() {
  e2e_wait_for_exit "$1"
  [ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
}
program_runs() { kill -0 "$quastor_pid" 2>/dev/null; }

seconds_since() { awk -v from="$1" -v now="$EPOCHREALTIME" 'BEGIN { printf "%.1f", now - from }'; }

# Asks window $1 to close and fails unless the program ends within 5 s with 0, while the
# predicate $2 (a window that must not show after the close, named $3) stays false; the time
# it took in $took.
close_and_expect_end() {
  local form=$1 unwanted=$2 what=$3 closed
  closed=$EPOCHREALTIME
  e2e_request_close "$form"
  while program_runs; do
    ! "$unwanted" || fail "$what after the close"
    awk -v t="$(seconds_since "$closed")" 'BEGIN { exit !(t > 5) }' && fail "still running 5 s after the close"
    sleep 0.1
  done
  took=$(seconds_since "$closed")
  e2e_wait_for_exit 1
  echo "the program ended $took s after the close"
  [ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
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
  wait_until 4 clipboard_holds_text || fail "the message box's text cannot be copied"
  box_text=$(cat "$work/clipboard")
}
clipboard_holds_text() {
  "$work/x_request" clipboard 2>/dev/null | tr -d '\r' >"$work/clipboard" && [ -s "$work/clipboard" ]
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
        print("held", flush=True)
        continue
    upstream = socket.socket(socket.AF_UNIX)
    upstream.connect(target)
    for a, b in ((client, upstream), (upstream, client)):
        threading.Thread(target=pump, args=(a, b), daemon=True).start()
' "$work/listener.wake" "$PGHOST/.s.PGSQL.$PGPORT" >"$work/listener.port" &
  listener_pid=$!
  wait_until 10 grep -q '^[0-9]' "$work/listener.port" || fail "the silent listener did not start"
  silent_port=$(head -1 "$work/listener.port")
}
e2e_wake_listener() { : >"$work/listener.wake"; }
# True once the listener holds a connection: the program's connect is under way.
listener_holds_a_connection() { grep -qx held "$work/listener.port"; }
e2e_wait_for_the_held_connect() {
  wait_until 30 listener_holds_a_connection || fail "the program did not connect to the silent server"
}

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

# Covers window $1 with a plain red window until the cover is drawn on the screen: once it is
# gone, the form must have drawn itself again within about a second (a window that does not
# repaint keeps the red).
e2e_check_repaint_after_cover() {
  local WIDTH HEIGHT X Y SCREEN WINDOW cover
  eval "$(xdotool getwindowgeometry --shell "$1")"
  convert -size "${WIDTH}x${HEIGHT}" xc:red "$work/cover.png"
  display -geometry "+$X+$Y" -title cover "$work/cover.png" &
  cover=$!
  wait_until 20 window_count_reaches '^cover$' 1 || fail "the covering window did not appear"
  wait_until 20 red_share_is '>= 0.95' || fail "the covering window was not drawn (red part $red)"
  e2e_screenshot covered
  kill "$cover"
  wait "$cover" 2>/dev/null || true
  wait_until 10 no_window '^cover$' || fail "the covering window stayed"
  # Some red may stay in no widget at all; most of the form must be drawn again. Bash counts
  # whole seconds: a bound of 2 waits at least the 1 s the form is given.
  wait_until 2 red_share_is '< 0.05' || fail "the form was not repainted after it was uncovered (red part $red)"
}
# True when the share of pure red in the screen's rectangle $WIDTH x $HEIGHT at $X, $Y compares
# to the bound as $1 says ('< 0.05'); the share in $red.
red_share_is() {
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$work/region.png" || return 1
  red=$(convert "$work/region.png" -fill black +opaque red -fill white -opaque red -format '%[fx:mean]' info:)
  awk -v r="$red" "BEGIN { exit !(r $1) }"
}
