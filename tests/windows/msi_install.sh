#!/usr/bin/env bash
# Installs the Windows package under Wine as a user would, runs the installed program once and
# removes the package again.
#   msi_install.sh <quastor.msi> <version> <the quastor.exe put into the package>
#                  <the 32-bit quastor.exe put into the package>
# Install with msiexec /i /qn: quastor.exe under C:\Program Files\Quastor and the 32-bit program
# as x86\quastor.exe below it (where the 64-bit one looks for it), the shortcut "Quastor" in the
# Start menu pointing at the first, the uninstall entry with the name, the version and the icon.
# The installed 64-bit program, with no data source, shows its error box (dismissed with Return)
# and ends with 0. msiexec /x /qn leaves none of them behind.
# WINEPREFIX and HOME name the run's private prefix (tests/windows/wine_prefix.sh).
set -euo pipefail

msi=$(readlink -f "$1")
version=$2
packaged_program=$(readlink -f "$3")
packaged_x86_program=$(readlink -f "$4")
support="$(cd "$(dirname "$0")" && pwd)/../support"
# shellcheck source=../support/e2e_common.sh
. "$support/e2e_common.sh"
# shellcheck source=../support/e2e_wine.sh
. "$support/e2e_wine.sh"

e2e_make_work quastor-msi
# Never leave the package in the shared prefix for the tests after this one.
uninstall_package() { wine msiexec /x "$msi" /qn >/dev/null 2>&1; }
restore_steps=(uninstall_package)
trap cleanup EXIT
scenario=msi

# Every Wine program of the test shows its windows here, msiexec's included.
e2e_start_xvfb

windows_variable() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

program_files=$(winepath -u "$(windows_variable ProgramFiles)")
program_dir="$program_files/Quastor"
program="$program_dir/quastor.exe"
x86_program="$program_dir/x86/quastor.exe"
# A per-machine package puts its shortcut in the common Start menu on Windows; Wine's installer
# uses the user's. Either is the Start menu.
start_menus=()
for root in ProgramData APPDATA; do
  start_menus+=("$(winepath -u "$(windows_variable "$root")\\Microsoft\\Windows\\Start Menu\\Programs")")
done

shortcuts() {
  local menu
  for menu in "${start_menus[@]}"; do
    [ -e "$menu/Quastor.lnk" ] && printf '%s\n' "$menu/Quastor.lnk"
  done
  return 0
}
# The Uninstall subkeys whose DisplayName is Quastor.
uninstall_keys() {
  wine reg query "$uninstall_root" 2>/dev/null | tr -d '\r' | grep -i '^HKEY' | while read -r key; do
    wine reg query "$key" /v DisplayName 2>/dev/null | tr -d '\r' |
      grep -E 'DisplayName[[:space:]]+REG_SZ[[:space:]]+Quastor$' >/dev/null && printf '%s\n' "$key"
  done
  return 0
}
registry_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n -E "s/^[[:space:]]*$2[[:space:]]+REG_[A-Z_]+[[:space:]]+//p"
}

[ ! -e "$program_dir" ] || fail "$program_dir is there before the installation"
[ -z "$(shortcuts)" ] || fail "a Start menu shortcut is there before the installation"
[ -z "$(uninstall_keys)" ] || fail "an uninstall entry is there before the installation"

# --- install ---
wine msiexec /i "$msi" /qn || fail "msiexec /i ended with $?"
wineserver -w

[ -f "$program" ] || fail "no $program"
cmp -s "$program" "$packaged_program" || fail "the installed program is not the packaged one"
[ -f "$x86_program" ] || fail "no $x86_program"
cmp -s "$x86_program" "$packaged_x86_program" || fail "the installed 32-bit program is not the packaged one"
shortcut=$(shortcuts)
[ "$(printf '%s\n' "$shortcut" | grep -c .)" -eq 1 ] || fail "not one Start menu shortcut: '$shortcut'"
# The link names the installed program (ANSI or UTF-16 path in the .lnk).
{ strings -a "$shortcut"; strings -a -e l "$shortcut"; } | grep -i -F 'Program Files\Quastor\quastor.exe' >/dev/null ||
  fail "the shortcut does not point at the installed program"
key=$(uninstall_keys)
[ "$(printf '%s\n' "$key" | grep -c .)" -eq 1 ] || fail "not one uninstall entry: '$key'"
[ "$(registry_value "$key" DisplayVersion)" = "$version" ] ||
  fail "uninstall entry version '$(registry_value "$key" DisplayVersion)', not $version"
[ -n "$(registry_value "$key" Publisher)" ] || fail "the uninstall entry names no publisher"
# The entry's icon (ARPPRODUCTICON) is published with the product, whose code names the key.
product_code=${key##*\\}
product_icon=$(wine reg query 'HKLM\Software\Classes\Installer\Products' /s 2>/dev/null | tr -d '\r' |
  sed -n -E 's/^[[:space:]]*ProductIcon[[:space:]]+REG_SZ[[:space:]]+//p' | grep -F "$product_code" || true)
[ -n "$product_icon" ] || fail "the uninstall entry has no icon"
icon=$(winepath -u "$product_icon")
[ -f "$icon" ] || fail "the uninstall entry's icon $icon is missing"
# The maker's checker beside the program, a console program that answers by itself.
[ -f "$program_dir/brmskonf-check.exe" ] || fail "no $program_dir/brmskonf-check.exe"
wine "$(windows_variable ProgramFiles)\\Quastor\\brmskonf-check.exe" --version 2>/dev/null |
  tr -d '\r' | grep -q '^brmskonf-check ' || fail "the installed brmskonf-check does not answer"

# --- run the installed program once: no data source, so its error box, then exit code 0 ---
mkdir -p "$work/odbc"
: >"$work/odbc/odbcinst.ini"
: >"$work/odbc/odbc.ini"
: >"$work/odbc-user.ini"

# In a Wine session of its own, not the reg queries' one on its way out.
wineserver -w
ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc-user.ini" \
  wine "$(windows_variable ProgramFiles)\\Quastor\\quastor.exe" >/dev/null 2>&1 &
quastor_pid=$!
dismiss_box '^Quastor - Fehler$' 1 60
expect_clean_exit 60
wineserver -w

# --- uninstall: nothing left behind ---
wine msiexec /x "$msi" /qn || fail "msiexec /x ended with $?"
wineserver -w
[ ! -e "$program_dir" ] || fail "$program_dir is left behind: $(ls -A "$program_dir")"
[ -z "$(shortcuts)" ] || fail "the Start menu shortcut is left behind"
[ -z "$(uninstall_keys)" ] || fail "the uninstall entry is left behind"
[ ! -e "$icon" ] || fail "the uninstall entry's icon is left behind"
echo PASS
