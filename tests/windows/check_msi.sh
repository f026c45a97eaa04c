#!/usr/bin/env bash
# Checks that a Windows package is an installer database for the given platform.
#   check_msi.sh <package.msi> <platform: x64 | Intel>
# The platform is the first part of the summary information's Template ("x64;1033"), which
# Windows Installer reads to refuse a 64-bit package on 32-bit Windows.
set -euo pipefail
msi=$1
platform=$2

summary=$(file -b "$msi")
case "$summary" in
  *"MSI Installer"*) ;;
  *) echo "FAIL: $msi is no installer database: $summary" >&2; exit 1 ;;
esac
template=$(sed -n 's/.*Template: \([^,]*\).*/\1/p' <<<"$summary")
[ "${template%%;*}" = "$platform" ] || { echo "FAIL: $msi is for '$template', not $platform" >&2; exit 1; }
echo "$msi: $template"
