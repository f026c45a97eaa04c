#!/usr/bin/env bash
# The 32-bit Wine's choice of mode: a probe that does not run as the i386 program asked for gives
# qemu, with the reason; the real probe gives the mode that setup wrote.
#   wine32_mode_test.sh <wine32.sh> <dir of a complete 32-bit Wine>
set -euo pipefail
script=$1
dir=$2
work=$(mktemp -d /tmp/quastor-wine32-mode.XXXXXX)
trap 'rm -rf -- "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A file of no executable format, with the exec bit; an x86-64 program that prints nothing; a
# missing file; an x86-64 program that prints a usage line of another kind.
head -c 512 /dev/urandom >"$work/noise"
chmod 755 "$work/noise"
printf '#!/bin/sh\necho "Usage: probe [options]"\nexit 1\n' >"$work/other-usage"
chmod 755 "$work/other-usage"
for probe in "$work/noise" /bin/false "$work/missing" "$work/other-usage"; do
  said=$(QUASTOR_WINE32_PROBE=$probe bash "$script" mode "$dir")
  [[ "$said" == "qemu: this kernel does not execute i386 programs (the probe $probe did not run"* ]] ||
    fail "probe $probe: $said"
done

# The real probe: the mode that setup chose and wrote for the commands.
said=$(bash "$script" mode "$dir")
[ "$said" = "$(cat "$dir/mode")" ] || fail "the mode now ($said) is not the one set up ($(cat "$dir/mode"))"
case "$said" in
  native:*) grep -q qemu "$dir/bin/wine" && fail "native mode, but bin/wine starts qemu" ;;
  qemu:*) grep -q qemu-i386 "$dir/root/usr/lib/wine/wine-qemu" || fail "qemu mode without its loader script" ;;
  *) fail "no mode: $said" ;;
esac
echo "PASS ($said)"
