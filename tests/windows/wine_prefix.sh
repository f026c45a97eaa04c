#!/usr/bin/env bash
# One private Wine prefix for the Windows tests of a run.
#   wine_prefix.sh setup <dir>     make <dir>/prefix with wineboot -i, with <dir>/home as the home
#                                  folder, so that Wine links no folder of the real home
#   wine_prefix.sh cleanup <dir>   end the prefix's wineserver and remove <dir>
# The tests run with the same WINEPREFIX and HOME (cmake/QuastorTests.cmake). A set-up that
# failed before the prefix could run a program exits with e2e_start_failure, which
# wine32_start.sh tries again.
set -euo pipefail
# shellcheck source=../support/e2e_common.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/e2e_common.sh"

[ $# -eq 2 ] || { echo "usage: $0 setup|cleanup <dir>" >&2; exit 2; }
action=$1
dir=$2

export WINEPREFIX="$dir/prefix" HOME="$dir/home" WINEDEBUG=-all
export XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share"
# No menu entries, file associations or Mono/Gecko installers: a bare prefix is all the tests use.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"

remove_prefix() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    timeout 60 wineserver -w >/dev/null 2>&1 || true
  fi
  rm -rf -- "$dir"
}

case "$action" in
  setup)
    remove_prefix
    mkdir -p "$HOME" "$XDG_CONFIG_HOME"
    # wineboot returns before the prefix is written out: wait for its wineserver to finish. Both
    # bounded: a Wine service that hangs (seen under emulation) must not hold the run.
    # Killed by the server after a crash, wineboot ends with a signal: the same failure.
    if ! timeout 300 wineboot -i >/dev/null 2>&1 || ! timeout 300 wineserver -w; then
      start_failed "wineboot did not finish"
    fi
    # Wine links the user's folders to the (private) home; the desktop becomes a folder of its
    # own, as on Windows, so that a test can remove it without touching anything else.
    # Under qemu-i386 a Wine process crashes now and then: the lookup is asked up to three times,
    # and a prefix whose programs never answer is told as a session that did not start (which
    # wine32_start.sh tries again).
    desktop=""
    for attempt in 1 2 3; do
      windows_desktop=$(timeout 90 wine cmd /c echo %USERPROFILE%\\Desktop 2>/dev/null | tr -d '\r' | grep -m1 '^[A-Za-z]:\\') || true
      [ -n "$windows_desktop" ] && desktop=$(timeout 60 winepath -u "$windows_desktop" 2>/dev/null) && [ -n "$desktop" ] && break
      desktop=""
    done
    [ -n "$desktop" ] || start_failed "the Wine session did not start (no answer to the desktop lookup)"
    if [ -L "$desktop" ]; then
      rm -f -- "$desktop"
      mkdir -- "$desktop"
    fi
    [ -d "$desktop" ] || start_failed "no desktop folder in the prefix"
    ;;
  cleanup) remove_prefix ;;
  *) echo "usage: $0 setup|cleanup <dir>" >&2; exit 2 ;;
esac
