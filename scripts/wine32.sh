#!/usr/bin/env bash
# A private 32-bit Wine for the tests: Debian's i386 Wine, unpacked into a folder of its own with
# everything it loads, served by the host's 64-bit wineserver. Nothing is installed or
# registered on the system: the packages come through a private apt configuration (its lists and
# archives in <dir>/apt), no dpkg architecture is added, no binfmt handler is registered, and the
# system's wine stays as it is.
#   wine32.sh setup <dir>   fetch and unpack the i386 packages into <dir>/root (once: a complete
#                           root is reused), choose the mode (below) and write the commands into
#                           <dir>/bin and <dir>/host; the mode and its reason into <dir>/mode
#   wine32.sh wow64 <dir>   give the 64-bit prefix WINEPREFIX its 32-bit system folder (syswow64):
#                           links to the i386 Wine's DLLs and programs
#   wine32.sh mode <dir>    print the mode this kernel gets and why, changing nothing
# Two modes, chosen by what the kernel does with an i386 program (the root's static
# wine-preloader, run once without arguments; QUASTOR_WINE32_PROBE names another probe):
#   native  the kernel executes i386 code: the i386 Wine runs as it is, its libraries found in
#           the root, the C library and its loader the host's own 32-bit ones (libc6-i386,
#           /lib/ld-linux.so.2), which match each other whatever point release the root has;
#   qemu    it does not: qemu-i386 user-mode emulation runs the i386 Wine (package qemu-user).
# <dir>/bin holds wine, wineboot, winepath and wineserver: with it first in PATH, the Wine
# commands of the test scripts run the 32-bit Wine (WINEARCH=win32 prefixes only).
# <dir>/host/usr/lib/wine/wine64 is the host's 64-bit Wine, whose 32-bit programs run under the
# 32-bit Wine: started with it (WINELOADER unset), a 64-bit program in a prefix made by the
# wow64 command starts a 32-bit one as on 64-bit Windows. Needs the network for the first set-up.
set -euo pipefail

usage() {
  echo "usage: $0 setup|wow64|mode <dir>" >&2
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
  [ -n "$names" ] || { echo "wine32.sh: no packages resolved" >&2; return 1; }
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
  # Under qemu the i386 libraries are found through the root's own cache: without it the
  # emulated loader reads the host's, which names the host's 32-bit libc and no FreeType.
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
  # For qemu: Wine starts every new process by running <folder of the running loader>/<its name>,
  # which such a kernel cannot execute for an i386 program. So the loader runs under the name
  # wine-qemu: on the host that is a script starting qemu, and inside the emulation (qemu's -L
  # looks into the root first) a copy of the i386 loader. The preloader keeps Wine's address
  # space reserved: without it a start takes a minute.
  cat >"$root/usr/lib/wine/wine-qemu" <<EOF
#!/bin/sh
exec qemu-i386 -L "$root" "$root/usr/lib/wine/wine-preloader" "$root/usr/lib/wine/wine-qemu" "\$@"
EOF
  chmod 755 "$root/usr/lib/wine/wine-qemu"
  mkdir -p "$root$root/usr/lib/wine"
  cp -- "$root/usr/lib/wine/wine" "$root$root/usr/lib/wine/wine-qemu"
}

# Sets mode and mode_reason from what the kernel does with the probe, an i386 program that, run
# without arguments, prints its usage: the root's static wine-preloader unless
# QUASTOR_WINE32_PROBE names another. A kernel that cannot execute it fails the exec ("Exec
# format error") and nothing of the usage is printed.
detect_mode() {
  local probe=${QUASTOR_WINE32_PROBE:-$root/usr/lib/wine/wine-preloader} said
  said=$(timeout 20 "$probe" </dev/null 2>&1) || true
  if [[ "$said" != *"Usage: "*" wine_binary"* ]]; then
    mode=qemu
    mode_reason="this kernel does not execute i386 programs (the probe $probe did not run: $(head -c 200 <<<"$said" | tr '\n' ' '))"
  elif [ ! -x /lib/ld-linux.so.2 ] || [ ! -e /usr/lib32/libc.so.6 ]; then
    mode=qemu
    mode_reason="this kernel executes i386 programs, but the host's 32-bit C library (package libc6-i386) is missing"
  else
    mode=native
    mode_reason="this kernel executes i386 programs (the probe $probe ran)"
  fi
}

# The library path of the native mode: the host's 32-bit C library first (its loader is the one
# that the i386 programs name, /lib/ld-linux.so.2, and loader and C library must be of one
# build), then the root's library folders as its ld.so.conf lists them.
native_library_path() {
  local folders=(/usr/lib32) line
  while read -r line; do
    case "$line" in '' | '#'* | include*) continue ;; esac
    [ -d "$root$line" ] && folders+=("$root$line")
  done < <(cat "$root"/etc/ld.so.conf.d/*.conf 2>/dev/null)
  local IFS=:
  printf '%s' "${folders[*]}"
}

# What starts the i386 loader in the mode chosen: its environment line, and the loader itself.
loader_environment() {
  if [ "$mode" = native ]; then
    printf 'export LD_LIBRARY_PATH="%s${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"\n' "$(native_library_path)"
  else
    printf 'export QEMU_LD_PREFIX="%s"\n' "$root"
  fi
}
loader() {
  if [ "$mode" = native ]; then
    printf '%s' "$root/usr/lib/wine/wine"
  else
    printf '%s' "$root/usr/lib/wine/wine-qemu"
  fi
}

# The commands that the test scripts call by name.
write_commands() {
  mkdir -p "$dir/bin"
  # The host's wineserver (the same Wine version) serves the 32-bit clients. A crashing Wine
  # program would start winedbg, which waits for ever here; core files stay unwritten.
  {
    printf '#!/bin/sh\nulimit -c 0\n'
    printf 'export WINEARCH=win32 WINESERVER=/usr/lib/wine/wineserver64\n'
    loader_environment
    printf 'export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}mscoree,mshtml=;winedbg.exe=d"\n'
    printf 'exec "%s" "$@"\n' "$(loader)"
  } >"$dir/bin/wine"
  local tool
  for tool in wineboot winepath; do
    printf '#!/bin/sh\nexec "%s/bin/wine" %s "$@"\n' "$dir" "$tool" >"$dir/bin/$tool"
  done
  printf '#!/bin/sh\nexec /usr/lib/wine/wineserver64 "$@"\n' >"$dir/bin/wineserver"
  chmod 755 "$dir"/bin/*
  write_host_loader
  printf '%s: %s\n' "$mode" "$mode_reason" >"$dir/mode"
}

# Wine starts a program of the other bitness by running "wine" (or "wine64") from the folder of
# the running loader. The host's has no "wine", and the system stays as it is: so a copy of the
# host's 64-bit loader runs from a folder of its own, laid out as /usr (the loader finds its
# libraries and data relative to itself), with a "wine" beside it that starts the i386 loader.
# The i386 loader's folder gets this copy under the loader's own name and "64" (wine64
# natively, wine-qemu64 under qemu), so that a 32-bit program can start a 64-bit one (Wine's
# desktop process) in turn.
write_host_loader() {
  local host="$dir/host/usr"
  mkdir -p "$host/lib/wine" "$host/lib/x86_64-linux-gnu" "$host/share"
  ln -sfn /usr/lib/x86_64-linux-gnu/wine "$host/lib/x86_64-linux-gnu/wine"
  ln -sfn /usr/share/wine "$host/share/wine"
  cp -- /usr/lib/wine/wine64 "$host/lib/wine/wine64"
  {
    printf '#!/bin/sh\nulimit -c 0\n'
    loader_environment
    printf 'export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winedbg.exe=d"\n'
    printf 'exec "%s" "$@"\n' "$(loader)"
  } >"$host/lib/wine/wine"
  chmod 755 "$host/lib/wine/wine"
  ln -sfn "$host/lib/wine/wine64" "$(loader)64"
}

# The 64-bit prefix's syswow64 as the 32-bit Wine would fill it: the host's 64-bit Wine has no
# i386 DLLs to put there, and without kernel32.dll there no 32-bit program starts. Links, not
# copies (the DLLs are half a gigabyte); files already there stay.
link_wow64_system_folder() {
  : "${WINEPREFIX:?the 64-bit prefix}"
  local syswow64="$WINEPREFIX/drive_c/windows/syswow64" file
  [ -d "$syswow64" ] || { echo "wine32.sh: no $syswow64 (not a 64-bit prefix)" >&2; return 1; }
  for file in "$root/usr/lib/i386-linux-gnu/wine/i386-windows"/*; do
    [ -e "$syswow64/${file##*/}" ] || ln -s -- "$file" "$syswow64/${file##*/}"
  done
}

root_is_complete() { [ "$(cat "$complete" 2>/dev/null)" = "$root" ]; }

case "$action" in
  wow64)
    root_is_complete || { echo "wine32.sh: no complete root in $dir (run setup first)" >&2; exit 1; }
    link_wow64_system_folder
    ;;
  mode)
    root_is_complete || [ -n "${QUASTOR_WINE32_PROBE:-}" ] ||
      { echo "wine32.sh: no complete root in $dir (run setup first)" >&2; exit 1; }
    detect_mode
    printf '%s: %s\n' "$mode" "$mode_reason"
    ;;
  setup)
    [ -x /usr/lib/wine/wineserver64 ] ||
      { echo "wine32.sh: the host's wineserver64 is missing (package wine64)" >&2; exit 1; }
    # The root names its own path in its files: one made elsewhere is made again.
    if ! root_is_complete; then
      write_apt_config
      fetch_packages
      unpack_packages
      configure_root
      printf '%s' "$root" >"$complete"
      # The lists and archives are not needed once the root is complete.
      rm -rf -- "$dir/apt" "$dir/debs"
    fi
    detect_mode
    if [ "$mode" = qemu ] && ! command -v qemu-i386 >/dev/null; then
      echo "wine32.sh: $mode_reason, and qemu-i386 is missing (package qemu-user)" >&2
      exit 1
    fi
    write_commands
    echo "wine32.sh: the 32-bit Wine runs in $mode mode: $mode_reason"
    ;;
  *) usage ;;
esac
