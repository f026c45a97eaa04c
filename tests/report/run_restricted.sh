#!/bin/bash
# Runs a report file test program where file modes and disk space can refuse a write:
#   run_restricted.sh unprivileged <program>   as user nobody (root ignores file modes)
#   run_restricted.sh full-disk <program>      with a 16 KiB tmpfs in a private mount namespace
# The program is copied to a folder under /tmp so that an unprivileged user can run it
# wherever the build tree lives. Any missing capability makes the test fail, never skip.
set -euo pipefail

mode=$1
program=$2

work=$(mktemp -d /tmp/quastor-report-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$program" "$work/"
copy="$work/$(basename "$program")"
chmod 755 "$copy"

case "$mode" in
  unprivileged)
    if [ "$(id -u)" -eq 0 ]; then
      setpriv --reuid=65534 --regid=65534 --clear-groups \
        env HOME=/tmp TMPDIR=/tmp "$copy"
    else
      env TMPDIR=/tmp "$copy"
    fi
    ;;
  full-disk)
    mkdir "$work/disk"
    namespace=(unshare --mount --propagation private)
    if [ "$(id -u)" -ne 0 ]; then
      namespace=(unshare --map-root-user --mount --propagation private)
    fi
    "${namespace[@]}" sh -ec '
      mount -t tmpfs -o size=16k,mode=0755 quastor-full-disk "$1"
      QUASTOR_TEST_FULL_DISK_DIR="$1" "$2"' sh "$work/disk" "$copy"
    ;;
  *)
    echo "run_restricted.sh: unknown mode '$mode'" >&2
    exit 2
    ;;
esac
