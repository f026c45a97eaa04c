#!/usr/bin/env bash
# Runs a command with DISPLAY on a private X server of its own, started the way the end-to-end
# scripts start theirs, and stops the server afterwards.
#   with_xvfb.sh <command> [arguments...]
set -euo pipefail
support=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_common.sh
. "$support/e2e_common.sh"

e2e_make_work quastor-xvfb
trap cleanup EXIT

e2e_start_xvfb
set +e
"$@"
code=$?
set -e
[ "$code" -eq 0 ] || echo "$(e2e_xvfb_log)" >&2
exit "$code"
