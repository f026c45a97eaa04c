#!/usr/bin/env bash
# A 32-bit Wine that runs here under user-mode emulation: this kernel executes no 32-bit code,
# so qemu-i386 runs Debian's i386 Wine, unpacked into a private folder with everything it
# loads, and the host's 64-bit wineserver serves it.
#   wine32-emulated.sh setup <dir>   fetch and unpack the i386 packages into <dir>/root (once: a
#                                    complete root is reused) and write the commands into <dir>/bin
#                                    and <dir>/host
#   wine32-emulated.sh wow64 <dir>   give the 64-bit prefix WINEPREFIX its 32-bit system folder
#                                    (syswow64): links to the i386 Wine's DLLs and programs
# <dir>/bin holds wine, wineboot, winepath and wineserver: with it first in PATH, the Wine
# commands of the test scripts run the 32-bit Wine (WINEARCH=win32 prefixes only).
# <dir>/host/usr/lib/wine/wine64 is the host's 64-bit Wine, whose 32-bit programs run under the
# emulated Wine: started with it (WINELOADER unset), a 64-bit program in a prefix made by
# the wow64 command starts a 32-bit one as on 64-bit Windows.
# Nothing is installed or registered on the system: the packages come through a private apt
# configuration (its lists and archives in <dir>/apt), no binfmt handler is registered, and the
# system's wine stays as it is. Needs qemu-user (scripts/install-deps.sh) and the network for
# the first set-up.
set -euo pipefail

usage() {
  echo "usage: $0 setup|wow64 <dir>" >&2
  exit 2
}
[ $# -eq 2 ] || usage
action=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
root="$dir/root"
complete="$root/.quastor-complete"

# The i386 Wine with its preloader, and the ODBC driver manager and PostgreSQL driver it forwards
# to (Wine's odbc32 loads the host's libodbc.so.2 of its own bitness). Their dependencies come
# along; recommended packages stay out, as on the test machine's 64-bit Wine.
packages=(wine32 wine32-preloader libodbc2 libodbcinst2 odbc-postgresql)

# A private apt: the system's sources, i386 only, its own lists, cache and (empty) status, so
# that the system's dpkg and apt state stay untouched.
write_apt_config() {
  local apt="$dir/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/etc/apt.conf.d" \
    "$apt/etc/preferences.d" "$apt/etc/sources.list.d"
  : >"$apt/status"
  cp /etc/apt/sources.list "$apt/etc/sources.list" 2>/dev/null || : >"$apt/etc/sources.list"
  cp /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources "$apt/etc/sources.list.d/" \
    2>/dev/null || true
  cat >"$apt/apt.conf" <<EOF
APT::Architecture "i386";
APT::Architectures { "i386"; };
APT::Sandbox::User "root";
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
Dir::Etc::sourcelist "$apt/etc/sources.list";
Dir::Etc::sourceparts "$apt/etc/sources.list.d";
Dir::Etc::parts "$apt/etc/apt.conf.d";
Dir::Etc::preferencesparts "$apt/etc/preferences.d";
EOF
  export APT_CONFIG="$apt/apt.conf"
}

# Every package that the ones above need, resolved against an empty system: all of them go into
# the root.
fetch_packages() {
  local names
  apt-get update -qq
  names=$(apt-get install -s -qq --no-install-recommends "${packages[@]}" | awk '$1 == "Inst" { print $2 }')
  [ -n "$names" ] || { echo "wine32-emulated.sh: no packages resolved" >&2; return 1; }
  rm -rf "$dir/debs"
  mkdir -p "$dir/debs"
  # shellcheck disable=SC2086
  (cd "$dir/debs" && apt-get download -qq $names)
}

unpack_packages() {
  local deb
  rm -rf -- "$root"
  mkdir -p "$root"
  for deb in "$dir"/debs/*.deb; do
    dpkg -x "$deb" "$root"
  done
}

# What the packages' maintainer scripts and the system's loader would otherwise provide.
configure_root() {
  # The i386 libraries are found through the root's own cache: without it the emulated loader
  # reads the host's, which names the host's 32-bit libc and no FreeType.
  printf 'include /etc/ld.so.conf.d/*.conf\n' >"$root/etc/ld.so.conf"
  ldconfig -r "$root" -X
  # Wine's zlib1.dll, made from the MinGW build as libwine's postinst makes it (else user32 cannot
  # be loaded).
  local zlib="$root/usr/i686-w64-mingw32/lib/zlib1.dll"
  {
    head -c 64 "$zlib"
    printf 'Wine builtin DLL'
    printf '\0%.0s' $(seq 16)
    tail -c +97 "$zlib"
  } >"$root/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll"
  # Wine starts every new process by running <folder of the running loader>/<its name>, which the
  # kernel cannot execute for an i386 program. So the loader runs under the name wine-qemu: on the
  # host that is a script starting qemu, and inside the emulation (qemu's -L looks into the root
  # first) a copy of the i386 loader. The preloader keeps Wine's address space reserved: without
  # it a start takes a minute.
  cat >"$root/usr/lib/wine/wine-qemu" <<EOF
#!/bin/sh
exec qemu-i386 -L "$root" "$root/usr/lib/wine/wine-preloader" "$root/usr/lib/wine/wine-qemu" "\$@"
EOF
  chmod 755 "$root/usr/lib/wine/wine-qemu"
  mkdir -p "$root$root/usr/lib/wine"
  cp -- "$root/usr/lib/wine/wine" "$root$root/usr/lib/wine/wine-qemu"
}

# The commands that the test scripts call by name.
write_commands() {
  mkdir -p "$dir/bin"
  # The host's wineserver (the same Wine version) serves the emulated clients. A crashing Wine
  # program would start winedbg, which waits for ever here; qemu's core files stay unwritten.
  cat >"$dir/bin/wine" <<EOF
#!/bin/sh
ulimit -c 0
export WINEARCH=win32 WINESERVER=/usr/lib/wine/wineserver64 QEMU_LD_PREFIX="$root"
export WINEDLLOVERRIDES="\${WINEDLLOVERRIDES:+\$WINEDLLOVERRIDES;}mscoree,mshtml=;winedbg.exe=d"
exec "$root/usr/lib/wine/wine-qemu" "\$@"
EOF
  local tool
  for tool in wineboot winepath; do
    printf '#!/bin/sh\nexec "%s/bin/wine" %s "$@"\n' "$dir" "$tool" >"$dir/bin/$tool"
  done
  printf '#!/bin/sh\nexec /usr/lib/wine/wineserver64 "$@"\n' >"$dir/bin/wineserver"
  chmod 755 "$dir"/bin/*
  write_host_loader
}

# Wine starts a program of the other bitness by running "wine" (or "wine64") from the folder of
# the running loader. The host's has no "wine", and the system stays as it is: so a copy of the
# host's 64-bit loader runs from a folder of its own, laid out as /usr (the loader finds its
# libraries and data relative to itself), with a "wine" beside it that starts the emulated
# loader. The emulated loader's folder gets this copy as "wine-qemu64" (the emulated Wine runs a
# 64-bit program with its own loader's name and "64"), so that a 32-bit program can start a
# 64-bit one (Wine's desktop process) in turn.
write_host_loader() {
  local host="$dir/host/usr"
  mkdir -p "$host/lib/wine" "$host/lib/x86_64-linux-gnu" "$host/share"
  ln -sfn /usr/lib/x86_64-linux-gnu/wine "$host/lib/x86_64-linux-gnu/wine"
  ln -sfn /usr/share/wine "$host/share/wine"
  cp -- /usr/lib/wine/wine64 "$host/lib/wine/wine64"
  cat >"$host/lib/wine/wine" <<EOF
#!/bin/sh
ulimit -c 0
export QEMU_LD_PREFIX="$root"
export WINEDLLOVERRIDES="\${WINEDLLOVERRIDES:+\$WINEDLLOVERRIDES;}winedbg.exe=d"
exec "$root/usr/lib/wine/wine-qemu" "\$@"
EOF
  chmod 755 "$host/lib/wine/wine"
  ln -sfn "$host/lib/wine/wine64" "$root/usr/lib/wine/wine-qemu64"
}

# The 64-bit prefix's syswow64 as the 32-bit Wine would fill it: the host's 64-bit Wine has no
# i386 DLLs to put there, and without kernel32.dll there no 32-bit program starts. Links, not
# copies (the DLLs are half a gigabyte); files already there stay.
link_wow64_system_folder() {
  : "${WINEPREFIX:?the 64-bit prefix}"
  local syswow64="$WINEPREFIX/drive_c/windows/syswow64" file
  [ -d "$syswow64" ] || { echo "wine32-emulated.sh: no $syswow64 (not a 64-bit prefix)" >&2; return 1; }
  for file in "$root/usr/lib/i386-linux-gnu/wine/i386-windows"/*; do
    [ -e "$syswow64/${file##*/}" ] || ln -s -- "$file" "$syswow64/${file##*/}"
  done
}

if [ "$action" = wow64 ]; then
  [ "$(cat "$complete" 2>/dev/null)" = "$root" ] ||
    { echo "wine32-emulated.sh: no complete root in $dir (run setup first)" >&2; exit 1; }
  link_wow64_system_folder
  exit 0
fi
[ "$action" = setup ] || usage
command -v qemu-i386 >/dev/null || { echo "wine32-emulated.sh: qemu-i386 is missing (package qemu-user)" >&2; exit 1; }
[ -x /usr/lib/wine/wineserver64 ] || { echo "wine32-emulated.sh: the host's wineserver64 is missing (package wine64)" >&2; exit 1; }
# The root names its own path in its files: one made elsewhere is made again.
if [ "$(cat "$complete" 2>/dev/null)" != "$root" ]; then
  write_apt_config
  fetch_packages
  unpack_packages
  configure_root
  printf '%s' "$root" >"$complete"
  # The lists and archives are not needed once the root is complete.
  rm -rf -- "$dir/apt" "$dir/debs"
fi
write_commands
