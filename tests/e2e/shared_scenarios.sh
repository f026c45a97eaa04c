# Sourced by the end-to-end adapters: the scenarios that both programs go through the same way,
# written once. run_e2e.sh drives the Qt program under Xvfb, tests/windows/run_wine_e2e.sh the
# Win32 program under Wine (the 32-bit program under the 32-bit Wine); each keeps the scenarios
# of its platform only and calls these in this order:
#   shared_odbc_config          the data source of the scenario (false: the adapter writes it)
#   shared_prepare_old_report   the old report of the close scenarios, the held table lock
#   (the adapter starts the program: $quastor_pid, its output in $work/quastor.out and .err)
#   expect_box_before_the_form  no-datasource: one error box, exit 0, no file
#   wait_for_the_form           the form shown and focused, in $form
#   drive_form_scenario         the scenario on the form up to the right password's Return;
#                               the scenarios that end on the form end the run here
#   expect_the_report           after the success box and the program's end
# The adapter sets beforehand:
#   ui_wait            seconds to wait for a box, the report or the program's end
#   gone_wait          seconds for a dismissed box to go
#   settle_seconds, form_settle_seconds (optional)  how long a box, the form, takes to take its
#                      keys after it is shown (settle_then_focus; 0.3 s unless set)
#   type_delay         xdotool's delay between typed keys, in ms
#   report_eol         the line end of the old report the close scenarios find
#   box_text_readable  yes when Ctrl+C copies a message box's text (e2e_read_box_text)
#   odbc_log_lead      what the platform puts before the ODBC log's line (odbc-log)
#   wrong_password
# and defines:
#   adapter_read_box_texts <title>   every text of the box with that title, its folded details
#                                    among them, into $texts; false when the platform's run cannot
#                                    read them
#   adapter_start_diagnosis          what the program and its platform did, for a form that
#                                    never came, into $diagnosis
#   adapter_report_is_expected       true when $report_file holds the expected bytes
# The scenarios shared: report, retry, retry-click, retry-space, odbc-log, no-datasource,
# no-answer, close-connecting, close-reading, driver-missing, server-stopped (described in
# run_e2e.sh); the rest are the adapters' own.

# QUASTOR_TEST_LOGIN_TIMEOUT is the program's login timeout (the build's QUASTOR_LOGIN_TIMEOUT).
login_timeout=${QUASTOR_TEST_LOGIN_TIMEOUT:-30}
expected_lead=$'Es konnte keine Verbindung zur Brimsel-Datenbank hergestellt werden.\n\n'
ask_administrator='Bitte wenden Sie sich an den Administrator, der die Datenquelle eingerichtet hat.'

# --- before the program starts ---

# The host's ODBC configuration of the scenario's data source "BrimselN": on the silent server
# (no-answer, close-connecting and the adapters' other waits on it: destroy-connecting,
# display-lost), with a driver that is missing or unknown, on a port where nothing listens
# (server-stopped), or on the test database. False for no-datasource, which each platform
# describes in its own way.
shared_odbc_config() {
  case "$scenario" in
    no-datasource) return 1 ;;
    no-answer | close-connecting | destroy-connecting | display-lost)
      e2e_start_silent_listener
      e2e_write_odbc_config "$(e2e_silent_datasource_section BrimselN)"
      ;;
    driver-missing)
      e2e_write_odbc_config "$(e2e_datasource_section BrimselN | sed 's|^Driver=.*|Driver=/nowhere/libquastor-no-driver.so|')"
      ;;
    driver-unknown)
      e2e_write_odbc_config "$(e2e_datasource_section BrimselN | sed 's|^Driver=.*|Driver=Nowhere|')"
      ;;
    server-stopped)
      # A port on the loopback where nothing listens: the server PC switched off.
      silent_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
      e2e_write_odbc_config "$(e2e_silent_datasource_section BrimselN)"
      ;;
    *) e2e_write_odbc_config "$(e2e_datasource_section BrimselN)" ;;
  esac
}

# The old report that a close must leave as it is (in $work/old-report too), and, for
# close-reading, another session's lock on the table that the program reads.
shared_prepare_old_report() {
  case "$scenario" in
    close-* | destroy-connecting | display-lost)
      printf 'der alte Bericht%s' "$report_eol" >"$report_file"
      cp -- "$report_file" "$work/old-report"
      ;;
  esac
  [ "$scenario" != close-reading ] || e2e_hold_table_lock
}

# --- the program's first window ---

# The run ends with one error box before the form: exit 0, no other window, no file anywhere.
expect_box_before_the_form() {
  dismiss_box '^Quastor - Fehler$' 1 "$ui_wait" error-box
  expect_clean_exit "$ui_wait"
  no_window '^Quastor' || fail "another window after the error box"
  [ ! -e "$report_file" ] || fail "a report file was written"
}

# Waits for the form (a first start in a Wine prefix is slow) and gives it the keyboard; its
# window in $form. A form that never comes is a start failure.
wait_for_the_form() {
  if ! wait_until 60 window_count_reaches '^Quastor$' 1; then
    adapter_start_diagnosis
    start_failed "the form did not appear ($diagnosis)"
  fi
  form=$(visible_windows '^Quastor$' | head -1)
  settle_seconds=${form_settle_seconds:-${settle_seconds:-0.3}} settle_then_focus "$form"
}

# --- on the form ---

# Types the user name and password into the focused form and presses Start with Return; the time
# of the press in $started (seconds, fractional).
e2e_type_login_and_start() {
  xdotool type --delay "$type_delay" "$user"
  xdotool key Tab
  xdotool type --delay "$type_delay" "$password"
  started=$EPOCHREALTIME
  xdotool key Return
}

# Presses "Start" of the form in window $1 the way the scenario names: a mouse click on the
# button (retry-click), Tab to the button and Space (retry-space), or Return in the password box.
e2e_press_start() {
  case "$scenario" in
    retry-click)
      # The button's centre from its dialog-unit rectangle (80, 105, 40, 14) in the form's
      # 198 x 125; without a window manager the window is exactly the form's client area.
      local WIDTH HEIGHT X Y SCREEN WINDOW
      eval "$(xdotool getwindowgeometry --shell "$1")"
      xdotool mousemove --window "$1" $((WIDTH * 100 / 198)) $((HEIGHT * 112 / 125)) click 1
      ;;
    retry-space)
      xdotool key Tab
      xdotool key space
      ;;
    *) xdotool key Return ;;
  esac
}

# The scenario on the form $form. Those that end there (close-*, driver-*, server-stopped) end
# the run with PASS; the others return once the right password is typed and Start pressed:
# no-answer after the server has come back, retry* and odbc-log after the wrong password's box.
drive_form_scenario() {
  case "$scenario" in
    no-answer)
      e2e_type_login_and_start
      expect_no_answer_box "$form"
      # The password box is empty and has the focus: the right password typed at once gives the
      # report, once the server answers.
      e2e_wake_listener
      ;;
    close-*)
      e2e_type_login_and_start
      expect_close_ends_the_wait "$form"
      pass
      ;;
    driver-*)
      e2e_type_login_and_start
      expect_driver_box_and_form "$form"
      pass
      ;;
    server-stopped)
      e2e_type_login_and_start
      expect_server_stopped_box
      expect_error_box_and_form "$form" server-stopped-box \
        "${expected_lead}Der Datenbankserver der Datenquelle 'BrimselN' ist nicht erreichbar"
      pass
      ;;
    retry | retry-click | retry-space | odbc-log)
      xdotool type --delay "$type_delay" "$user"
      xdotool key Tab
      xdotool type --delay "$type_delay" "$wrong_password"
      e2e_press_start "$form"
      [ "$scenario" != retry ] || expect_refused_login_box
      dismiss_box '^Quastor - Fehler$' 1 "$ui_wait" connect-error-box
      wait_until "$gone_wait" no_window '^Quastor - Fehler$' || fail "the error box stayed"
      [ ! -e "$report_file" ] || fail "a report file was written after the wrong password"
      program_runs || fail "Quastor ended after the wrong password"
      # The focus is back in the emptied password box and the user name is kept: the right
      # password typed at once, and Return, give the report (typed into the user box it would
      # replace the name and leave "Start" disabled).
      ;;
    *)
      xdotool type --delay "$type_delay" "$user"
      xdotool key Tab
      ;;
  esac
  focus "$form"
  xdotool type --delay "$type_delay" "$password"
  e2e_screenshot form
  xdotool key Return
}

# The refused login's own message, and the driver's words in the folded details, never the
# password (where the platform's run can read the box's texts).
expect_refused_login_box() {
  wait_until "$ui_wait" window_count_reaches '^Quastor - Fehler$' 1 || fail "no message box"
  adapter_read_box_texts 'Quastor - Fehler' || return 0
  [[ "$texts" == *"Bitte überprüfen Sie Benutzername und Passwort."* ]] || fail "the box says: $texts"
  [[ "$texts" == *"[08001] (101) "*"password authentication failed"* ]] ||
    fail "the details lack the driver's words: $texts"
  [[ "$texts" != *"$wrong_password"* ]] || fail "the box shows the password"
}

# The cause, not the password, and the driver's own words in the folded details for support.
expect_server_stopped_box() {
  wait_until "$ui_wait" window_count_reaches '^Quastor - Fehler$' 1 || fail "no message box"
  adapter_read_box_texts 'Quastor - Fehler' || return 0
  [[ "$texts" == *"Der Datenbankserver der Datenquelle 'BrimselN' ist nicht erreichbar"* ]] ||
    fail "the box says: $texts"
  [[ "$texts" == *"Verbindung mit der Datenquelle 'BrimselN' (SQLDriverConnect"*"[08001] (101) connection to server at \"127.0.0.1\", port $silent_port failed: Connection refused"* ]] ||
    fail "the details lack the driver's words: $texts"
  [[ "$texts" != *"$password"* ]] || fail "the box shows the password"
}

# Fails unless box $1 shows `expected` whole, and never the password advice. A platform whose
# boxes do not copy their text (box_text_readable=no) has only the screenshot.
expect_box_text() {
  local box=$1 expected=$2
  [ "$box_text_readable" = yes ] || return 0
  e2e_read_box_text "$box"
  [[ "$box_text" == *"$expected"* ]] || fail "the box says: $box_text"
  [[ "$box_text" != *Passwort* ]] || fail "the box blames the password: $box_text"
}

# Start waits on the silent server in the form $1: the form repaints, and within the login timeout
# and a margin the box says that the server did not answer; dismissed, the form stays.
expect_no_answer_box() {
  local form=$1 took
  e2e_wait_for_the_held_connect
  e2e_screenshot waiting
  e2e_check_repaint_after_cover "$form"
  e2e_screenshot repainted
  wait_for_window '^Quastor - Fehler$' 1 $((login_timeout + 20)) "no message within $((login_timeout + 20)) s"
  took=$(seconds_since "$started")
  # Not an answer of some other failure: the wait was the login timeout's.
  awk -v t="$took" -v limit="$login_timeout" 'BEGIN { exit !(t >= limit - 1) }' ||
    fail "the box came after $took s, before the login timeout of $login_timeout s"
  expect_box_text "$window" "${expected_lead}Der Datenbankserver der Datenquelle 'BrimselN' hat nicht innerhalb von $login_timeout Sekunden geantwortet."$'\n\n'"Bitte versuchen Sie es später noch einmal oder wenden Sie sich an den Administrator, der die Datenquelle eingerichtet hat."
  e2e_screenshot no-answer-box
  echo "the no-answer box came after $took s (login timeout $login_timeout s)"
  focus "$window"
  xdotool key Return
  wait_until 10 no_window '^Quastor - Fehler$' || fail "the error box stayed"
  program_runs || fail "Quastor ended after the no-answer box"
  [ ! -e "$report_file" ] || fail "a report file was written"
}

# The driver box for form $1; then the form stays open and closes with exit 0, no file.
expect_driver_box_and_form() {
  expect_error_box_and_form "$1" driver-box \
    "${expected_lead}Der ODBC-Treiber der Datenquelle 'BrimselN' ist nicht installiert oder kann nicht geladen werden."$'\n\n'"$ask_administrator"
}

# A connect that fails in the form $1 shows the error box with the text $3 (its screenshot
# named $2); dismissed, the form stays, and closed, the program ends with 0 and no report.
expect_error_box_and_form() {
  local form=$1 shot=$2 text=$3
  wait_for_window '^Quastor - Fehler$' 1 30 "no message box"
  expect_box_text "$window" "$text"
  e2e_screenshot "$shot"
  focus "$window"
  xdotool key Return
  wait_until 10 no_window '^Quastor - Fehler$' || fail "the error box stayed"
  program_runs || fail "Quastor ended after the box"
  e2e_request_close "$form"
  expect_clean_exit 10
  [ ! -e "$report_file" ] || fail "a report file was written"
}

# Start waits (on the silent server, or on the locked table); the form $1 is closed: the program
# ends within 5 s with 0, shows no box, and leaves the old report as it was.
expect_close_ends_the_wait() {
  local form=$1
  case "$scenario" in
    *close-reading) wait_until 30 user_waits_for_lock || fail "the read does not wait for the lock" ;;
    # The connect is under way (the listener holds it) and far from its timeout.
    *) e2e_wait_for_the_held_connect ;;
  esac
  program_runs || fail "Quastor ended before the close"
  e2e_screenshot waiting
  close_and_expect_end "$form" a_box_or_second_window "a message box or a second window"
  cmp -s "$work/old-report" "$report_file" || fail "the old report was changed"
  [ "$(ls -A "$(dirname "$report_file")")" = BRMSKonf.dat ] ||
    fail "left in the desktop folder: $(ls -A "$(dirname "$report_file")")"
  if [[ "$scenario" == *close-reading ]]; then
    # The read was cancelled at the server: its session ended though the lock is still held.
    wait_until 5 user_has_no_session || fail "the program's session is left waiting for the lock"
  fi
}
a_box_or_second_window() { window_count_reaches '^Quastor - Fehler$' 1 || window_count_reaches '^Quastor$' 2; }

# --- after the report ---

# The report as expected, alone in the desktop folder; for odbc-log, the log of the refused
# connect without any secret.
expect_the_report() {
  adapter_report_is_expected || fail "BRMSKonf.dat differs from the expected bytes"
  [ "$(ls -A "$(dirname "$report_file")")" = BRMSKonf.dat ] ||
    fail "left in the desktop folder: $(ls -A "$(dirname "$report_file")")"
  [ "$scenario" != odbc-log ] || e2e_check_odbc_log
}

# Fails unless the program's standard error ($work/quastor.err) holds the log line of the
# refused connect (after $odbc_log_lead, a pattern for what the platform puts before it;
# psqlODBC reports a refused login as 08001 with the server's message), and unless neither
# password nor any connect string appears anywhere in its output.
e2e_check_odbc_log() {
  local secret
  grep -q "${odbc_log_lead}quastor.odbc: SQLDriverConnectW\?: SQL_ERROR (-1) \[08001\] native [0-9]*: .*password authentication failed" \
    "$work/quastor.err" || fail "the log lacks the failed connect: $(cat "$work/quastor.err")"
  for secret in "$password" "$wrong_password" "PWD=" "UID="; do
    ! grep -qF -- "$secret" "$work/quastor.out" "$work/quastor.err" || fail "the output holds '$secret'"
  done
}

pass() {
  echo "PASS ($scenario)"
  exit 0
}
