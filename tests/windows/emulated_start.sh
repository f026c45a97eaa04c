#!/usr/bin/env bash
# Runs a test under the emulated 32-bit Wine again when it failed before the program's window
# appeared (or, making the prefix, when wineboot crashed), at most three times in all.
#   emulated_start.sh <command> [arguments...]
# Under qemu-i386 Wine's own processes (the desktop, the services) crash now and then, and every
# access violation there is reported as an illegal instruction: a start that such a crash takes
# down never shows the form. A failure after the form appeared is the program's and ends the
# test at once, and so does one that repeats on every start.
set -uo pipefail

# The failures of run_wine_e2e.sh that come before the program's window is there, a session
# whose start never came (run_emulated_check.sh), and wineboot of wine_prefix.sh ended by the
# server after such a crash.
start_failure='the form did not appear|no desktop folder in the prefix|the Wine session did not start|wineboot did not finish|Killed +wineboot'
attempts=3
for attempt in $(seq "$attempts"); do
  log=$(mktemp /tmp/quastor-emulated-start.XXXXXX)
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  reason=$(grep -E -m1 -- "$start_failure" "$log")
  rm -f -- "$log"
  [ "$status" -ne 0 ] && [ -n "$reason" ] && [ "$attempt" -lt "$attempts" ] || exit "$status"
  echo "emulated_start.sh: attempt $attempt of $attempts failed before the program's window: $reason; again" >&2
  # The next attempt starts in a session of its own: the one the crash or hang left is ended.
  wineserver -k 2>/dev/null
  timeout 30 wineserver -w
done
