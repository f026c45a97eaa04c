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
#                  and Return give the same report; the refused login's box is read: its text,
#                  the driver's words in its folded details, never the password
#   retry-click    the same with Start clicked with the mouse
#   retry-space    the same with Tab to Start and Space
#   odbc-log       retry with Wine showing the debug output (WINEDEBUG=+debugstr): it carries
#                  the SQLSTATE and message of the failed connect, and neither password nor
#                  any connect string appears anywhere in the program's output
#   registry-hklm  the driver manager lists no Brimsel data source, the registry of the machine
#   registry-hkcu  (or of the user) names it under Software\ODBC\ODBC.INI: the same report
#   no-datasource  neither lists one: the error box before the form, exit 0, no file
#   no-desktop     the Wine user has no desktop folder: one error box, exit 0, no file
#   no-window      no X server, so the form's window cannot be created: exit code -1 as
#                  Windows reports it, no file
#   read-only      an old BRMSKonf.dat with the read-only attribute: the failure box, the old
#                  file unchanged, no temporary file left, exit 0
#   no-answer      the server takes the connection and never answers: the form repaints while
#                  Start waits; within the login timeout and a margin the box says so (its text
#                  copied with Ctrl+C); then, the server back, the right password typed at once
#                  gives the report
#   close-connecting  the form closed (WM_DELETE_WINDOW, as for the close button) while Start
#   close-reading     waits on that server, or on a table locked by another session: the end
#                  within 5 s, exit 0, no box, the old BRMSKonf.dat byte for byte
#   driver-missing the data source's driver library is not there: the box names the driver, not
#                  the password; the form stays and closes with exit 0
#   server-stopped the data source's server port has nothing listening: the task dialog says the
#                  server cannot be reached, its folded details hold the driver's words (read
#                  with window_texts.exe), never the password; the form stays, exit 0
#   password-umlaut  the role's password is "pässwort": it logs in (through the wide connect; the
#                  ANSI bytes of code page 1252 were refused by the UTF-8 server) and the report
#                  is written
#   mail           "E-Mail erstellen" (Alt+E) in the success box: the stand-in Simple MAPI
#                  provider (QUASTOR_TEST_MAPI_STAND_IN), registered as the default mail client,
#                  gets MAPISendMailW with MAPI_DIALOG | MAPI_LOGON_UI, the form as parent, the
#                  maker's address, the subject with the data source and the report on the
#                  desktop as the attachment, byte for byte; it answers success: exit 0, no box
#   mail-abort     the provider answers MAPI_USER_ABORT: no box, exit 0
#   mail-unicode   MAPISendMailW answers MAPI_E_UNICODE_NOT_SUPPORTED: the same mail reaches
#                  MAPISendMail (the ANSI call), which takes it: exit 0, no box
#   mail-login-failure, mail-failure, mail-memory, mail-not-supported, mail-attachment
#                  it answers MAPI_E_LOGIN_FAILURE, MAPI_E_FAILURE, MAPI_E_INSUFFICIENT_MEMORY,
#                  MAPI_E_NOT_SUPPORTED or MAPI_E_ATTACHMENT_NOT_FOUND: the box names that cause
#                  (the mail program could not be opened; it failed; it refused the attachment)
#                  and the maker's address; once it is dismissed the report's folder is shown,
#                  then exit 0 with the report as expected
#   mail-hangs     the provider's MAPISendMailW never returns and handles no message of its
#                  thread, as a mail client that holds the call while its compose window is open:
#                  meanwhile the form answers (not IsHungAppWindow, WM_NULL answered, read with
#                  window_answers.exe after Wine's 5 s hung threshold) and is drawn again after
#                  another window covered it; its close (WM_DELETE_WINDOW) ends the program
#                  within 5 s with 0, no box, the report as expected
#   handover       the program is the 64-bit quastor.exe, with the data source in the 32-bit
#                  registry view only, and the real 32-bit program (QUASTOR_TEST_X86_PROGRAM)
#                  as x86\quastor.exe beside it; the 64-bit Wine is the one whose 32-bit
#                  programs run under the private 32-bit Wine of QUASTOR_TEST_WINE32_DIR
#                  (scripts/wine32.sh), and the prefix gets that Wine's syswow64. The form is
#                  the 32-bit program's, run by that Wine; then as "report": its report byte for
#                  byte, and its exit 0 as the 64-bit program's
#   portable       as handover, with the programs from the portable zip (QUASTOR_TEST_ZIP) unpacked
#                  into a folder of the Wine user's Downloads, outside Program Files: the zip
#                  holds its five files and no more, its quastor.exe is the program given, each
#                  program is of its bitness and LIESMICH.txt is UTF-8 with a byte-order mark and
#                  CRLF; the 64-bit program hands over to the zip's x86\quastor.exe; then as
#                  "report", and both checkers of the zip, each under its Wine, find the report
#                  unchanged
#   report-cp1250  Wine started with a Polish locale (code page 1250, LOCPATH from
#                  QUASTOR_TEST_LOCPATH), the password "hasło", a value "Łódź": the report in
#                  code page 1250, byte for byte
# Every data source asks the server for the ANSI code page (client_encoding WIN1252, WIN1250 in
# report-cp1250), as psqlODBC on Windows does, so the reports are compared with the goldens in
# golden/, the bytes that a real Windows writes.
# (the waiting scenarios are described in tests/e2e/run_e2e.sh)
# The scenarios shared with the Linux program are written once, in tests/e2e/shared_scenarios.sh;
# this script is their adapter for Wine (the 32-bit program's too, with the 32-bit Wine first in
# PATH) and holds the scenarios of Windows only. A failure before the program's window exits
# with e2e_start_failure (tests/support/e2e_common.sh), which wine32_start.sh tries again.
# WINEPREFIX and HOME name the run's private prefix (tests/windows/wine_prefix.sh); the scenarios
# change its desktop folder and registry, so CTest runs them one at a time. The cluster of
# QUASTOR_TEST_PG_STATE is used when it names one; otherwise the script starts its own. With
# QUASTOR_SCREENSHOTS=<dir> it saves the screen with the form and with each box.
set -euo pipefail

quastor_exe=$(readlink -f "$1")
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
support="$here/../support"
# shellcheck source=../support/e2e_common.sh
. "$support/e2e_common.sh"
# shellcheck source=../support/e2e_wine.sh
. "$support/e2e_wine.sh"
# shellcheck source=../e2e/shared_scenarios.sh
. "$here/../e2e/shared_scenarios.sh"

e2e_make_work quastor-wine-e2e
registry_key=""
registry_view=()
mail_client_registered=""
desktop_away=""
unpacked=""
restore_prefix() {
  [ -n "$registry_key" ] && wine reg delete "$registry_key" "${registry_view[@]}" /f >/dev/null 2>&1 || true
  if [ -n "$mail_client_registered" ]; then
    wine reg delete 'HKLM\Software\Clients\Mail\QuastorStandIn' /f >/dev/null 2>&1 || true
    wine reg delete 'HKLM\Software\Clients\Mail' /ve /f >/dev/null 2>&1 || true
  fi
  [ -n "$desktop_away" ] && [ -d "$desktop_away" ] && mv -- "$desktop_away" "$desktop" || true
  [ -n "$unpacked" ] && rm -rf -- "$unpacked"
  if [ -n "${report_file:-}" ] && [ -e "$report_file" ]; then
    chmod u+w -- "$report_file" 2>/dev/null || true
    rm -f -- "$report_file"
  fi
}
restore_steps=(restore_prefix)
trap cleanup EXIT

# --- the adapter of tests/e2e/shared_scenarios.sh ---
ui_wait=60
gone_wait=30
# Wine's windows take their keys later than Qt's.
settle_seconds=0.5
form_settle_seconds=1
type_delay=30
report_eol=$'\r\n'
# Wine 8's message box does not put its text on the clipboard on Ctrl+C as Windows does: its
# text is read with window_texts.exe where the run has it, else seen in the screenshots only.
box_text_readable=no
odbc_log_lead='OutputDebugStringA "'
wrong_password='Fa1sch;Wort'
# The 32-bit runs (no QUASTOR_TEST_WINDOW_TEXTS there) keep to the scenario's core: under qemu
# every further Wine program is one more chance of an emulation crash.
adapter_read_box_texts() { wine_window_texts "$1"; }
adapter_start_diagnosis() {
  local state="still running"
  if ! program_runs; then
    wait "$quastor_pid" && state="ended with 0" || state="ended with $?"
    quastor_pid=""
  fi
  diagnosis="the program $state; Wine's processes: $(pgrep -a -f 'wine|\.exe' | tr '\n' ';')"
}
adapter_report_is_expected() { e2e_report_is_expected "$report_file" "$golden"; }

e2e_client_encoding=WIN1252
golden="$here/golden/BRMSKonf-cp1252.dat"
# xdotool reads the umlaut from its arguments in the locale's character set; Wine under C.UTF-8
# has code page 1252.
[ "$scenario" = password-umlaut ] && export LC_ALL=C.UTF-8
if [ "$scenario" = report-cp1250 ]; then
  # Wine takes its ANSI code page from the locale it starts with; every Wine command of the run
  # starts under this one.
  : "${QUASTOR_TEST_LOCPATH:?the folder with the compiled pl_PL.UTF-8 locale}"
  [ -e "$QUASTOR_TEST_LOCPATH/pl_PL.UTF-8/LC_CTYPE" ] || { echo "no pl_PL.UTF-8 in $QUASTOR_TEST_LOCPATH" >&2; exit 1; }
  export LOCPATH=$QUASTOR_TEST_LOCPATH
  # This shell read LOCPATH at its start and does not find the locale; its children do.
  export LC_ALL=pl_PL.UTF-8 2>/dev/null
  e2e_client_encoding=WIN1250
  golden="$here/golden/BRMSKonf-cp1250.dat"
fi

# The machine a Windows program is built for, from its PE header: 8664 (x64) or 014c (i386).
pe_machine() {
  od -An -tx2 -j$(($(od -An -tu4 -j60 -N4 "$1") + 4)) -N2 "$1" | tr -d ' '
}

# Unpacks the portable zip into a folder of the Wine user's Downloads, as a user would, and
# checks what it holds; the folder into $unpacked.
unpack_portable_zip() {
  local zip=${QUASTOR_TEST_ZIP:?the portable zip} downloads listing
  downloads=$(timeout 60 winepath -u "$(timeout 90 wine cmd /c echo %USERPROFILE%\\Downloads 2>/dev/null | tr -d '\r')")
  [[ $downloads == "$WINEPREFIX"/* ]] || fail "no Downloads folder in the prefix: '$downloads'"
  unpacked="$downloads/Quastor portabel"
  rm -rf -- "$unpacked"
  mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
  listing=$(cd "$unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
  [ "$listing" = "LIESMICH.txt brmskonf-check.exe quastor.exe x86/brmskonf-check.exe x86/quastor.exe " ] ||
    fail "the zip holds: $listing"
  cmp -s "$unpacked/quastor.exe" "$quastor_exe" || fail "the zip's quastor.exe is not the program given"
  [ "$(pe_machine "$unpacked/quastor.exe")$(pe_machine "$unpacked/brmskonf-check.exe")" = 86648664 ] ||
    fail "the zip's programs are not 64-bit ones"
  [ "$(pe_machine "$unpacked/x86/quastor.exe")$(pe_machine "$unpacked/x86/brmskonf-check.exe")" = 014c014c ] ||
    fail "the zip's x86 programs are not 32-bit ones"
  [ "$(head -c 3 "$unpacked/LIESMICH.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
    fail "LIESMICH.txt has no UTF-8 byte-order mark"
  [ "$(grep -c $'\r$' "$unpacked/LIESMICH.txt")" -eq "$(wc -l <"$unpacked/LIESMICH.txt")" ] ||
    fail "LIESMICH.txt has lines without CRLF"
}

# True when a process of x86\quastor.exe runs under the 32-bit Wine: its executable is that Wine's
# i386 preloader (native mode) or qemu-i386 (qemu mode).
run_by_wine32() {
  local pid exe
  for pid in $(pgrep -f '\\x86\\quastor\.exe'); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    case "$exe" in "$(readlink -f "$wine32_dir")"/root/* | */qemu-i386) return 0 ;; esac
  done
  return 1
}

# Every Wine program of the run shows its windows here, the commands below included.
[ "$scenario" = no-window ] || e2e_start_xvfb
# xdotool types a letter that the keyboard lacks by binding it to a spare key for a moment; a
# slow or busy Wine (the emulated one, or any under load) reads that key after the binding is
# gone and gets another letter. The German layout has the umlaut on a key of its own, the Polish
# typewriter layout the "ł".
case "$scenario" in
  password-umlaut) setxkbmap de ;;
  report-cp1250) setxkbmap pl -variant qwertz ;;
esac

# Before the first Wine command, so that those come one right after the other.
if [ "$scenario" != no-window ]; then
  # --- the database, and the host's ODBC configuration that Wine's ODBC32 reaches ---
  # shellcheck source=../support/e2e_database.sh
  . "$support/e2e_database.sh"
  e2e_create_database wine_e2e
  case "$scenario" in
    password-umlaut) password='pässwort' ;;
    report-cp1250)
      password='hasło'
      PGCLIENTENCODING=UTF8 psql -q -X -v ON_ERROR_STOP=1 -d "$db" \
        -c "UPDATE dba.einstellungen SET wert = 'Łódź' WHERE einstellung = 'Ort'" >/dev/null
      ;;
  esac
  case "$scenario" in
    password-umlaut | report-cp1250)
      PGCLIENTENCODING=UTF8 psql -q -X -v ON_ERROR_STOP=1 -d postgres \
        -c "ALTER ROLE $user PASSWORD '$password'" >/dev/null
      ;;
  esac

  case "$scenario" in
    registry-* | no-datasource)
      # unixODBC's list ends at a section without a name, so the data source is not listed; a
      # connect still finds it by name.
      e2e_write_odbc_config "$(printf '[]\n\n'; e2e_datasource_section BrimselN)"
      ;;
    *) shared_odbc_config ;;
  esac
  e2e_build_x_request
fi

# --- the Wine user's desktop folder, where the report goes ---
# The first command of the session waits for the session's start; one that never comes (a Wine
# service hung, as under emulation) fails here instead of waiting for ever.
windows_desktop=$(timeout 90 wine cmd /c echo %USERPROFILE%\\Desktop 2>/dev/null | tr -d '\r') ||
  start_failed "the Wine session did not start: wine cmd gave no answer within 90 s"
desktop=$(timeout 60 winepath -u "$windows_desktop")
[ -d "$desktop" ] || start_failed "no desktop folder in the prefix"
report_file="$desktop/BRMSKonf.dat"
rm -f -- "$report_file"
if [ "$scenario" = report-cp1250 ]; then
  # cmd writes a redirected echo in the ANSI code page: cp1250 bytes, where code page 1252 would
  # best-fit the text to "L\xf3dz".
  wine cmd /c "echo Łódź> $(winepath -w "$work/code-page")" >/dev/null 2>&1 || true
  cmp -s "$work/code-page" <(printf '\xa3\xf3d\x9f\r\n') ||
    fail "Wine did not start with code page 1250: $(od -An -c "$work/code-page" 2>&1)"
fi

if [ "$scenario" = no-window ]; then
  # A batch file sees the exit code as Windows reports it, where the shell would see 255.
  printf '@echo off\r\n"%s"\r\necho exit code %%errorlevel%%\r\n' "$(winepath -w "$quastor_exe")" \
    >"$work/run.bat"
  wait_for_idle_prefix
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 wine cmd /c "$(winepath -w "$work/run.bat")" \
    >"$work/quastor.out" 2>"$work/quastor.err" || true
  grep -q '^exit code -1' <(tr -d '\r' <"$work/quastor.out") ||
    fail "not exit code -1: $(cat "$work/quastor.out")"
  [ ! -e "$report_file" ] || fail "a report file was written"
  pass
fi

case "$scenario" in
  registry-hklm) registry_key='HKLM\Software\ODBC\ODBC.INI\BrimselN' ;;
  registry-hkcu) registry_key='HKCU\Software\ODBC\ODBC.INI\BrimselN' ;;
  handover | portable)
    # As the 32-bit ODBC administrator registers it; the 32-bit program's driver manager finds
    # the data source in its own configuration, as the 64-bit one does in the other scenarios.
    registry_key='HKLM\Software\ODBC\ODBC.INI\BrimselN'
    registry_view=(/reg:32)
    ;;
esac
if [ -n "$registry_key" ]; then
  wine reg add "$registry_key" "${registry_view[@]}" /f >/dev/null 2>&1 || fail "cannot write $registry_key"
fi
# The installed layout: the 64-bit program, and the 32-bit one in x86\ beside it.
wine_command=(wine)
if [ "$scenario" = handover ] || [ "$scenario" = portable ]; then
  if [ "$scenario" = portable ]; then
    unpack_portable_zip
    app=$unpacked
  else
    app="$work/Quastor Programm"
    mkdir -p "$app/x86"
    cp -- "$quastor_exe" "$app/quastor.exe"
    cp -- "${QUASTOR_TEST_X86_PROGRAM:?the 32-bit quastor.exe}" "$app/x86/quastor.exe"
  fi
  quastor_exe="$app/quastor.exe"
  wine32_dir=${QUASTOR_TEST_WINE32_DIR:?the private 32-bit Wine}
  bash "$here/../../scripts/wine32.sh" wow64 "$wine32_dir" || fail "no syswow64 for the prefix"
  # Wine hands a 32-bit program to the loader beside its own, unless WINELOADER names another.
  wine_command=(env -u WINELOADER "$wine32_dir/host/usr/lib/wine/wine64")
fi
if [ "$scenario" = no-desktop ]; then
  desktop_away="$work/desktop-away"
  mv -- "$desktop" "$desktop_away"
fi
if [ "$scenario" = read-only ]; then
  printf 'der alte Bericht\r\n' >"$report_file"
  cp -- "$report_file" "$work/old-report"
  wine cmd /c attrib +r "$windows_desktop\\BRMSKonf.dat" >/dev/null 2>&1
  # Wine keeps the attribute as the file's mode: no write permission for anyone.
  case "$(stat -c %A "$report_file")" in *w*) fail "attrib +r did not make the file read-only" ;; esac
fi
shared_prepare_old_report

# The stand-in provider as the default mail client, as a mail program's set-up registers itself.
# Each scenario's answer of the provider, and the cause that the box must then name (none: no
# box).
mapi_answer=success
mail_cause=""
mail_program_failed='Das E-Mail-Programm konnte die E-Mail nicht erstellen: Es hat einen Fehler gemeldet'
case "$scenario" in
  mail-abort) mapi_answer=abort ;;
  mail-unicode) mapi_answer=unicode ;;
  mail-login-failure)
    mapi_answer=login-failure
    mail_cause='Das E-Mail-Programm konnte nicht geöffnet werden.'
    ;;
  mail-failure) mapi_answer=failure mail_cause=$mail_program_failed ;;
  mail-memory) mapi_answer=memory mail_cause=$mail_program_failed ;;
  mail-not-supported) mapi_answer=not-supported mail_cause=$mail_program_failed ;;
  mail-attachment)
    mapi_answer=attachment
    mail_cause="Das E-Mail-Programm konnte die Datei 'BRMSKonf.dat' nicht als Anhang übernehmen"
    ;;
esac
# ====== the wait for a mail client that keeps the call open: its answer ======
[ "$scenario" = mail-hangs ] && mapi_answer=hang
# ====== end ======
mapi_record="$work/mapi-record"
case "$scenario" in
  mail*)
    mail_client_registered=yes
    wine reg add 'HKLM\Software\Clients\Mail' /ve /d QuastorStandIn /f >/dev/null 2>&1 &&
      wine reg add 'HKLM\Software\Clients\Mail\QuastorStandIn' /v DLLPath \
        /d "$(winepath -w "${QUASTOR_TEST_MAPI_STAND_IN:?the stand-in provider DLL}")" /f >/dev/null 2>&1 ||
      fail "cannot register the stand-in mail client"
    ;;
esac

# Wine's own errors stay on, so that a failure shows them with the program's output.
wine_debug=fixme-all
[ "$scenario" = odbc-log ] && wine_debug=fixme-all,+debugstr
wait_for_idle_prefix
env -u PGPASSWORD -u PGUSER -u PGHOST -u PGPORT WINEDEBUG="$wine_debug" ODBCSYSINI="$work/odbc" \
  ODBCINI="$work/odbc-user.ini" QUASTOR_TEST_MAPI_RECORD="$(winepath -w "$mapi_record")" \
  QUASTOR_TEST_MAPI_ANSWER="$mapi_answer" "${wine_command[@]}" "$quastor_exe" >"$work/quastor.out" 2>"$work/quastor.err" &
quastor_pid=$!

# What the stand-in provider recorded for the call $1 (the last one of that name): the mail
# client's dialog and logon, the form as the parent, the maker's address, the data source in
# the subject, and the report on the desktop as the attachment.
expect_mapi_mail_of_the_report() {
  local call=$1 record attachment
  record=$(awk -v call="call=$call" '$0 == call { text = "" } { text = text $0 "\n" } END { printf "%s", text }' "$mapi_record")
  grep -qx "call=$call" <<<"$record" || fail "no $call: $(cat "$mapi_record")"
  grep -qx 'flags=9' <<<"$record" || fail "not MAPI_DIALOG | MAPI_LOGON_UI: $record"
  grep -qx 'parent=window' <<<"$record" || fail "no parent window: $record"
  grep -qxF "to=1 ${QUASTOR_TEST_REPORT_EMAIL:?} SMTP:$QUASTOR_TEST_REPORT_EMAIL" <<<"$record" ||
    fail "not to the maker: $record"
  grep -qx 'subject=Konfigurationsbericht (brimseln)' <<<"$record" || fail "subject: $record"
  grep -qx 'file_name=BRMSKonf.dat' <<<"$record" || fail "attachment name: $record"
  attachment=$(winepath -u "$(sed -n 's/^file=//p' <<<"$record")")
  [ "$(readlink -f "$attachment")" = "$(readlink -f "$report_file")" ] || fail "attachment: $record"
  cmp -s -- "$attachment" "$report_file" || fail "the attachment is not the report"
}

# A visible window titled "Quastor" that is neither the form nor the success box; into
# $other_box.
other_box_appears() {
  other_box=$(visible_windows '^Quastor$' | grep -vx -e "$form" -e "$success_box" | tail -1)
  [ -n "$other_box" ]
}

case "$scenario" in
  no-datasource)
    expect_box_before_the_form
    pass
    ;;
  no-desktop)
    expect_box_before_the_form
    [ -z "$(ls -A "$desktop_away")" ] || fail "something was written into the moved desktop folder"
    [ ! -e "$desktop" ] || fail "the desktop folder was made again"
    pass
    ;;
esac

wait_for_the_form
if [ "$scenario" = handover ] || [ "$scenario" = portable ]; then
  run_by_wine32 ||
    fail "the form is not the 32-bit program's under the 32-bit Wine: $(pgrep -a -f 'wine|\.exe' | tr '\n' ';')"
fi
drive_form_scenario

if [ "$scenario" = read-only ]; then
  dismiss_box '^Quastor - Fehler$' 1 60 write-error-box
  expect_clean_exit 60
  cmp -s "$work/old-report" "$report_file" || fail "the read-only report was changed"
  [ "$(ls -A "$desktop")" = BRMSKonf.dat ] || fail "left in the desktop folder: $(ls -A "$desktop")"
  pass
fi

wait_until "$ui_wait" test -e "$report_file" || fail "no report file"
case "$scenario" in
  mail*)
    wait_until 60 window_count_reaches '^Quastor$' 2 || fail "no success box"
    success_box=$(visible_windows '^Quastor$' | grep -vx "$form" | tail -1)
    e2e_screenshot success-box
    settle_then_focus "$success_box"
    xdotool key alt+e
    wait_until 60 test -s "$mapi_record" || fail "the mail client's provider was not called"
    ;;
  *) dismiss_box '^Quastor$' 2 60 success-box ;;
esac
# ====== the wait for a mail client that keeps the call open (mail-hangs) ======
if [ "$scenario" = mail-hangs ]; then
  expect_mapi_mail_of_the_report MAPISendMailW
  # What is tested: the form answers past the time after which Wine counts a window whose
  # thread takes no message as hung (5 s).
  sleep 6
  answers=$(wine "${QUASTOR_TEST_WINDOW_ANSWERS:?window_answers.exe}" Quastor 2>/dev/null | tr -d '\r') ||
    fail "the form does not answer while the mail client holds the call: $answers"
  echo "while the mail client holds the call the form says: $answers"
  e2e_check_repaint_after_cover "$form"
  e2e_screenshot waiting-for-the-mail-client
  close_and_expect_end "$form" other_box_appears "a box"
  [ "$(grep -c '^call=' "$mapi_record")" -eq 1 ] || fail "the provider was called again: $(cat "$mapi_record")"
  adapter_report_is_expected || fail "BRMSKonf.dat differs from the expected bytes"
  pass
fi
# ====== end of the wait for a mail client ======
case "$scenario" in
  mail) expect_mapi_mail_of_the_report MAPISendMailW ;;
  mail-unicode)
    [ "$(grep -c '^call=' "$mapi_record")" -eq 2 ] && [ "$(head -1 "$mapi_record")" = call=MAPISendMailW ] ||
      fail "not the wide call, then the ANSI one: $(cat "$mapi_record")"
    expect_mapi_mail_of_the_report MAPISendMail
    ;;
esac
if [ -n "$mail_cause" ]; then
  wait_until 60 other_box_appears || fail "no message after the answer $mapi_answer"
  e2e_screenshot no-mail-box
  wine_window_texts Quastor || fail "no window_texts.exe (QUASTOR_TEST_WINDOW_TEXTS) to read the box"
  [[ "$texts" == *"$mail_cause"* ]] || fail "the box says: $texts"
  [[ "$texts" == *"als Attachment (Anhang) an $QUASTOR_TEST_REPORT_EMAIL."* ]] || fail "the box lacks the address: $texts"
  [ "$(grep -c '^call=' "$mapi_record")" -eq 1 ] || fail "the provider was called again: $(cat "$mapi_record")"
  settle_then_focus "$other_box"
  xdotool key Return
fi
expect_clean_exit 60
if [ -n "$mail_cause" ]; then
  # The report shown in its folder: Wine's explorer opens a window named after the folder. It
  # would hold the Wine session for a minute after the test, so the session ends here.
  wait_until 30 window_count_reaches '^Desktop$' 1 || fail "the report's folder was not shown"
  wineserver -k || true
fi

expect_the_report
if [ "$scenario" = portable ]; then
  # Exit code 0: the report is as Quastor wrote it.
  wait_for_idle_prefix
  timeout 120 wine "$app/brmskonf-check.exe" "$(winepath -w "$report_file")" >"$work/check.out" 2>&1 ||
    fail "the zip's brmskonf-check.exe: $(cat "$work/check.out")"
  timeout 300 "${wine_command[@]}" "$app/x86/brmskonf-check.exe" "$(winepath -w "$report_file")" \
    >"$work/check32.out" 2>&1 || fail "the zip's x86\brmskonf-check.exe: $(cat "$work/check32.out")"
fi
pass
