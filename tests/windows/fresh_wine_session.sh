#!/usr/bin/env bash
# Runs a command in a Wine session of its own: once no Wine program of the prefix (WINEPREFIX)
# runs any more, and waits again for its programs to end before it returns the command's status.
#   fresh_wine_session.sh <command> [arguments...]
# Wine's desktop process takes the display of the program that started it, and stays a few
# seconds after the last program of the prefix ends. A window program started in that time
# joins it and draws on that display: one that a finished test has already stopped, or none at
# all (then no window can be created). And the server itself stays those few seconds: a
# program that connects just as it goes is ended with it, at once and without a word (seen
# with a test program started right after the one before it). So the tests run one at a time
# (CTest's RESOURCE_LOCK), each in a session of its own, and a window test ends it while its X
# server runs.
set -uo pipefail
: "${WINEPREFIX:?the private prefix}"
# A session that does not end in that time is stuck (a Wine service that hung): it is ended, or
# the command would join it and wait with it.
if ! timeout 120 wineserver -w; then
  echo "fresh_wine_session.sh: the prefix's last session did not end; it is ended now" >&2
  wineserver -k
  timeout 30 wineserver -w
fi
"$@"
status=$?
timeout 120 wineserver -w
# A Wine program that could not start says nothing of its own.
[ "$status" -eq 0 ] || echo "fresh_wine_session.sh: '$*' ended with status $status" >&2
exit "$status"
