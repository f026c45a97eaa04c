#!/usr/bin/env bash
# Runs a test under the private 32-bit Wine (scripts/wine32.sh), says first in which mode that Wine
# runs, and runs the test again when it failed before the program's window appeared (or, making
# the prefix, when wineboot did not finish), at most three times in all: the scripts exit with
# e2e_start_failure (tests/support/e2e_common.sh) exactly there.
#   wine32_start.sh [--needs-native <why>] <command> [arguments...]
# --needs-native: the test is skipped (exit code 77) with its reason when the Wine runs under qemu.
# Under qemu-i386 Wine's own processes (the desktop, the services) crash now and then, and every
# access violation there is reported as an illegal instruction: a start that such a crash takes
# down never shows the form. A failure after the form appeared is the program's and ends the
# test at once, and so does one that repeats on every start.
set -uo pipefail
: "${QUASTOR_TEST_WINE32_DIR:?the 32-bit Wine}"
# shellcheck source=../support/e2e_common.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/e2e_common.sh"

mode_line=$(cat "$QUASTOR_TEST_WINE32_DIR/mode" 2>/dev/null) ||
  { echo "wine32_start.sh: no mode in $QUASTOR_TEST_WINE32_DIR (wine32.sh setup did not run)" >&2; exit 1; }
echo "32-bit Wine: $mode_line"
if [ "${1:-}" = --needs-native ]; then
  why=$2
  shift 2
  if [ "${mode_line%%:*}" != native ]; then
    echo "SKIP: needs the native mode: $why"
    exit 77
  fi
fi

attempts=3
for attempt in $(seq "$attempts"); do
  "$@"
  status=$?
  [ "$status" -eq "$e2e_start_failure" ] && [ "$attempt" -lt "$attempts" ] || exit "$status"
  echo "wine32_start.sh: attempt $attempt of $attempts failed before the program's window (exit $status); again" >&2
  # The next attempt starts in a session of its own: the one the crash or hang left is ended.
  wineserver -k 2>/dev/null
  timeout 30 wineserver -w
done
