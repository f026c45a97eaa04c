#!/usr/bin/env bash
# Checks that a Windows program imports only DLLs that every Windows has: the system's own.
#   check_imports.sh <objdump> <program.exe>
set -euo pipefail
objdump=$1
program=$2

imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "FAIL: no import table read from $program" >&2; exit 1; }
status=0
while read -r dll; do
  case "${dll,,}" in
    advapi32.dll | bcrypt.dll | comctl32.dll | gdi32.dll | kernel32.dll | msvcrt.dll | \
      shell32.dll | user32.dll | ole32.dll) ;;
    *) echo "FAIL: $program imports $dll" >&2; status=1 ;;
  esac
done <<<"$imports"
[ $status -eq 0 ] && echo "imports: $(tr '\n' ' ' <<<"$imports")"
exit $status
