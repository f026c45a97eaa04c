#!/usr/bin/env bash
# Checks that a Windows program imports only DLLs that every Windows has: the system's own.
#   check_imports.sh <objdump> <program.exe> [<file format> [<DllCharacteristics flag>...]]
# With a file format (pei-x86-64, pei-i386) the program must be of it, that is built for that
# machine; each flag named after it (DYNAMIC_BASE, NX_COMPAT, ...) must be set in its header.
set -euo pipefail
objdump=$1
program=$2
format=${3:-}
flags=("${@:4}")

headers=$("$objdump" -p "$program")
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ -n "$imports" ] || { echo "FAIL: no import table read from $program" >&2; exit 1; }
status=0
while read -r dll; do
  case "${dll,,}" in
    advapi32.dll | bcrypt.dll | comctl32.dll | gdi32.dll | kernel32.dll | msvcrt.dll | \
      shell32.dll | user32.dll | ole32.dll) ;;
    *) echo "FAIL: $program imports $dll" >&2; status=1 ;;
  esac
done <<<"$imports"
if [ -n "$format" ]; then
  actual=$(sed -n 's/.*file format //p' <<<"$headers" | head -1)
  [ "$actual" = "$format" ] || { echo "FAIL: $program is $actual, not $format" >&2; status=1; }
fi
# objdump names the set flags one a line below the DllCharacteristics value.
characteristics=$(awk '/^DllCharacteristics/ { on = 1; next } on && /^[[:space:]]+[A-Z_]+$/ { print $1; next }
                       { on = 0 }' <<<"$headers")
for flag in "${flags[@]}"; do
  grep -qw -- "$flag" <<<"$characteristics" ||
    { echo "FAIL: $program lacks $flag (has: $(tr '\n' ' ' <<<"$characteristics"))" >&2; status=1; }
done
[ $status -eq 0 ] && echo "imports: $(tr '\n' ' ' <<<"$imports")${format:+; $format} ${flags[*]}"
exit $status
