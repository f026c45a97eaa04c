#!/usr/bin/env bash
# The real quastor.exe under Wine with the desktop folder redirected through the registry
# (User Shell Folders and Shell Folders "Desktop"), as an administrator or a roaming profile
# does, to a folder the ANSI functions cannot reach:
#   run_wine_desktop_e2e.sh <quastor.exe> <scenario>
# Scenarios:
#   desktop-lukasz    C:\users\<user>\Łukasz\Desktop, while C:\users\<user>\Lukasz\Desktop (what
#                     a best fit of "Ł" names) exists too: the report lands byte for byte in the
#                     first, nothing in the second
#   desktop-cyrillic  C:\users\<user>\Сергей\Рабочий стол: the report lands there
#   desktop-long      a desktop path of 240 characters: the hidden temporary file's path goes past
#                     MAX_PATH; the report is written and no temporary file stays
# Each logs in (user name, Tab, password, Return), dismisses the success box, and checks exit 0,
# the report's bytes (those of tests/support/e2e_database.sh) and that the desktop holds nothing
# else. WINEPREFIX and HOME name the run's private prefix (tests/windows/wine_prefix.sh); the
# registry values are put back at the end.
set -euo pipefail

quastor_exe=$(readlink -f "$1")
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)
support="$here/../support"
# shellcheck source=../support/e2e_common.sh
. "$support/e2e_common.sh"
# shellcheck source=../support/e2e_wine.sh
. "$support/e2e_wine.sh"

e2e_make_work quastor-wine-desktop
made_folders=()
saved_values=()
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'

# The type and data of a value of the shell folder keys ("User Shell Folders" or "Shell Folders"),
# as `wine reg query` shows them: "REG_EXPAND_SZ %USERPROFILE%\Desktop".
query_value() {
  wine reg query "$shell_folders\\$1" /v Desktop 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Desktop *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p'
}

# Writes "Desktop" of both keys as the shell would for a redirected folder, from a .reg file in
# UTF-16: a command line would reach Wine in the locale's character set.
redirect_desktop() {
  local windows_path=${1//\\/\\\\}
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[%s\\User Shell Folders]\r\n"Desktop"="%s"\r\n\r\n' "$shell_folders" "$windows_path"
    printf '[%s\\Shell Folders]\r\n"Desktop"="%s"\r\n' "$shell_folders" "$windows_path"
  } | sed 's/^\[HKCU/[HKEY_CURRENT_USER/' | { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } \
    >"$work/desktop.reg"
  wine regedit /S "$(winepath -w "$work/desktop.reg")" >/dev/null 2>&1 || fail "regedit failed"
}

restore_desktop() {
  local entry key type data
  for entry in "${saved_values[@]}"; do
    key=${entry%%|*}
    entry=${entry#*|}
    type=${entry%% *}
    data=${entry#* }
    wine reg add "$shell_folders\\$key" /v Desktop /t "$type" /d "$data" /f >/dev/null 2>&1 || true
  done
}

remove_made_folders() { [ ${#made_folders[@]} -eq 0 ] || rm -rf -- "${made_folders[@]}"; }
restore_steps=(restore_desktop remove_made_folders)
trap cleanup EXIT

e2e_start_xvfb
# shellcheck source=../support/e2e_database.sh
. "$support/e2e_database.sh"
e2e_create_database wine_desktop
e2e_write_odbc_config "$(e2e_datasource_section BrimselN)"

# --- the redirected desktop, made on the host side (Wine keeps file names in UTF-8) ---
windows_profile=$(wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')
profile=$(winepath -u "$windows_profile")
profile=${profile%/}
[ -d "$profile" ] || fail "no profile folder in the prefix"
best_fitted=""
case "$scenario" in
  desktop-lukasz)
    relative='Łukasz/Desktop'
    best_fitted="$profile/Lukasz/Desktop"
    ;;
  desktop-cyrillic) relative='Сергей/Рабочий стол' ;;
  desktop-long)
    # Folders of 50 characters, and one that brings the Windows path to exactly 240.
    need=$((240 - ${#windows_profile} - 1))
    relative=""
    while [ "$need" -gt 51 ]; do
      relative="$relative$(printf 'd%.0s' $(seq 50))/"
      need=$((need - 51))
    done
    relative="$relative$(printf 'e%.0s' $(seq "$need"))"
    ;;
  *) fail "unknown scenario" ;;
esac
desktop="$profile/$relative"
windows_desktop="$windows_profile\\${relative//\//\\}"
[ "$scenario" != desktop-long ] || [ ${#windows_desktop} -eq 240 ] ||
  fail "the desktop path has ${#windows_desktop} characters"
for folder in "$profile/${relative%%/*}" ${best_fitted:+"$profile/Lukasz"}; do
  [ ! -e "$folder" ] || fail "$folder is there already"
  made_folders+=("$folder")
done
mkdir -p -- "$desktop" ${best_fitted:+"$best_fitted"}
report_file="$desktop/BRMSKonf.dat"

for key in 'User Shell Folders' 'Shell Folders'; do
  value=$(query_value "$key")
  [ -n "$value" ] || fail "no Desktop value under $key"
  saved_values+=("$key|$value")
done
redirect_desktop "$windows_desktop"

wait_for_idle_prefix
env -u PGPASSWORD -u PGUSER -u PGHOST -u PGPORT WINEDEBUG=fixme-all ODBCSYSINI="$work/odbc" \
  ODBCINI="$work/odbc-user.ini" wine "$quastor_exe" >"$work/quastor.out" 2>"$work/quastor.err" &
quastor_pid=$!

if ! wait_until 60 window_count_reaches '^Quastor$' 1; then
  window_count_reaches '^Quastor - Fehler$' 1 && fail "an error box instead of the form"
  fail "the form did not appear"
fi
form=$(visible_windows '^Quastor$' | head -1)
settle_seconds=1 settle_then_focus "$form"
xdotool type --delay 30 "$user"
xdotool key Tab
xdotool type --delay 30 "$password"
e2e_screenshot form
xdotool key Return

wait_until 60 test -e "$report_file" || {
  [ -z "$best_fitted" ] || [ ! -e "$best_fitted/BRMSKonf.dat" ] || fail "the report went to $best_fitted"
  window_count_reaches '^Quastor - Fehler$' 1 && fail "an error box instead of the report"
  fail "no report file in $desktop"
}
dismiss_box '^Quastor$' 2 60 success-box
expect_clean_exit 60

e2e_report_is_expected "$report_file" || fail "BRMSKonf.dat differs from the expected bytes"
[ "$(ls -A "$desktop")" = BRMSKonf.dat ] || fail "left in the desktop folder: $(ls -A "$desktop")"
if [ -n "$best_fitted" ]; then
  [ -z "$(ls -A "$best_fitted")" ] || fail "written into $best_fitted: $(ls -A "$best_fitted")"
fi
echo "PASS ($scenario)"
