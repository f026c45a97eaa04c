#!/usr/bin/env bash
# Runs a command in a Wine session of its own: once no Wine program of the prefix (WINEPREFIX)
# runs any more, and waits again for its programs to end before it returns the command's status.
#   fresh_wine_session.sh <command> [arguments...]
# Wine's desktop process takes the display of the program that started it, and stays a few
# seconds after the last program of the prefix ends. A window program started in that time
# joins it and draws on that display: one that a finished test has already stopped, or none at
# all (then no window can be created). So the tests that show windows run one at a time
# (CTest's RESOURCE_LOCK), each in a session of its own, and end it while their X server runs.
set -uo pipefail
: "${WINEPREFIX:?the private prefix}"
timeout 120 wineserver -w
"$@"
status=$?
timeout 120 wineserver -w
exit "$status"
