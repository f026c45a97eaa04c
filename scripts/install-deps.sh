#!/usr/bin/env bash
# Installs every Debian package that building, testing and the demo need.
# Idempotent: does nothing (and needs no network) when everything is present.
# The 32-bit Wine of the tests (scripts/wine32.sh) runs on the host's 32-bit C library
# (libc6-i386, an amd64 package) where the kernel executes i386 code, and under qemu-user where
# it does not; without qemu-user's recommended packages no binfmt handler is registered.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6 fonts-liberation
  unixodbc unixodbc-dev odbc-postgresql libsqliteodbc odbc-mariadb
  libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  postgresql postgresql-client mariadb-server mariadb-client
  xvfb xauth xdotool imagemagick libx11-dev xdg-utils dbus-bin dbus-daemon
  util-linux desktop-file-utils locales
  lintian dpkg-dev man-db appstream
  clang libclang-rt-14-dev llvm
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev googletest
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  osslsigncode openssl file
  wine wine64 wixl
  qemu-user libcapstone4 libc6-i386
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
