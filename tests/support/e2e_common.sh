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
# file $work/odbc-user.ini (ODBCINI) with the text given.
e2e_write_odbc_config() {
  local multiarch
  multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
  mkdir -p "$work/odbc"
  printf '[PostgreSQL ANSI]\nDriver=/usr/lib/%s/odbc/psqlodbca.so\n' "$multiarch" >"$work/odbc/odbcinst.ini"
  : >"$work/odbc/odbc.ini"
  printf '%s' "$1" >"$work/odbc-user.ini"
}

# The section of a data source on the test database, as odbc.ini text.
e2e_datasource_section() {
  printf '[%s]\nDriver=PostgreSQL ANSI\nServername=%s\nPort=%s\nDatabase=%s\n' "$1" "$PGHOST" "$PGPORT" "$db"
}

visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
window_count_reaches() { [ "$(visible_windows "$1" | wc -l)" -ge "$2" ]; }
no_window() { [ -z "$(visible_windows "$1")" ]; }
# Gives the window the keyboard (no window manager here).
focus() { xdotool windowfocus --sync "$1"; }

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
  grep -q "${lead}quastor.odbc: SQLDriverConnect: SQL_ERROR (-1) \[08001\] native [0-9]*: .*password authentication failed" \
    "$work/quastor.err" || fail "the log lacks the failed connect: $(cat "$work/quastor.err")"
  for secret in "$password" "$wrong_password" "PWD=" "UID="; do
    ! grep -qF -- "$secret" "$work/quastor.out" "$work/quastor.err" || fail "the output holds '$secret'"
  done
}
