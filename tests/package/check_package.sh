#!/usr/bin/env bash
# Checks of the Debian package that CPack builds.
#   check_package.sh build    <CPackConfig.cmake> <package dir>   builds the one .deb
#   check_package.sh lintian  <package dir>                       no lintian errors
#   check_package.sh contents <package dir> <qt plugin dir>       files, desktop entry, icons,
#                                                                 man page, relations
#   check_package.sh appstream <package dir>                      the AppStream metadata
#   check_package.sh e2e      <package dir> <run_e2e.sh>          the unpacked binary end to end
# Every check but `build` unpacks the package into a temporary root of its own.
set -euo pipefail

fail() {
  echo "FAIL (package $check): $*" >&2
  exit 1
}

check=$1
package_dir=$2
root=""
trap '[ -z "$root" ] || rm -rf -- "$root"' EXIT

the_deb() {
  local debs=("$package_dir"/quastor_*.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "expected one quastor_*.deb in $package_dir (run the package_build test first)"
  fi
  echo "${debs[0]}"
}

unpack() {
  root=$(mktemp -d /tmp/quastor-package.XXXXXX)
  chmod 755 "$root"
  dpkg-deb -x "$(the_deb)" "$root"
}

# Width and height of a PNG file, from its IHDR chunk: "16x16".
png_size() {
  local -a b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

# The Debian package that ships a file on this system. With merged /usr, dpkg knows some
# libraries under /lib and others under /usr/lib, whichever path the loader reports.
owner_of() {
  local real path owner
  real=$(readlink -f "$1")
  for path in "$1" "${1#/usr}" "/usr${1#/usr}" "$real" "${real#/usr}"; do
    if owner=$(dpkg-query -S "$path" 2>/dev/null); then
      echo "${owner%%:*}"
      return 0
    fi
  done
}

# True when the relation field (comma-separated, alternatives with |) names `package`.
field_names() {
  local field=$1 package=$2
  tr ',|' '\n' <<<"$field" | sed 's/(.*)//; s/:any//; s/ //g' | grep -x "$package" >/dev/null
}

# True when one alternative of a relation such as "libc6 (>= 2.34)" or "a | b" is installed
# here in a version that satisfies it.
relation_satisfied() {
  local alternative name op version installed
  IFS='|' read -r -a alternatives <<<"$1"
  for alternative in "${alternatives[@]}"; do
    name=$(sed 's/(.*//; s/ //g' <<<"$alternative")
    installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Version}' "$name" 2>/dev/null | sed -n 1p) || continue
    [[ $installed == ii* ]] || continue
    installed=${installed##* }
    if [[ $alternative =~ \(([<>=]+)\ *([^\)]+)\) ]]; then
      op=${BASH_REMATCH[1]}
      version=${BASH_REMATCH[2]// /}
      dpkg --compare-versions "$installed" "$op" "$version" || continue
    fi
    return 0
  done
  return 1
}

case $check in
  build)
    config=$2
    package_dir=$3
    rm -rf -- "$package_dir"
    mkdir -p "$package_dir"
    cpack -G DEB --config "$config" -B "$package_dir" >"$package_dir/cpack.log" 2>&1 || {
      cat "$package_dir/cpack.log" >&2
      fail "cpack failed"
    }
    deb=$(the_deb)
    echo "built $deb"
    ;;

  lintian)
    command -v lintian >/dev/null || fail "lintian is not installed"
    # Errors fail the check; warnings and notes are printed for the reader.
    lintian --fail-on error --info --tag-display-limit 0 "$(the_deb)" ||
      fail "lintian reports errors"
    ;;

  contents)
    qt_plugin_dir=$3
    unpack
    usr="$root/usr"

    [ -x "$usr/bin/quastor" ] || fail "no executable usr/bin/quastor"
    if readelf -S "$usr/bin/quastor" | grep -E '\.symtab|\.debug_' >/dev/null; then
      fail "the binary is not stripped"
    fi

    desktop="$usr/share/applications/quastor.desktop"
    [ -f "$desktop" ] || fail "no desktop entry"
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects quastor.desktop"
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$usr/bin/$exec_name" ] || fail "Exec=$exec_name is not the packaged binary"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon '$icon'"
    for size in 16 24 32 48 64 128 256; do
      png="$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
      [ -f "$png" ] || fail "no ${size}x${size} icon '$icon'"
      [ "$(png_size "$png")" = "${size}x${size}" ] ||
        fail "the ${size}x${size} icon is $(png_size "$png")"
    done

    man_page="$usr/share/man/man1/quastor.1.gz"
    [ -f "$man_page" ] || fail "no gzip-compressed man page quastor(1)"
    gzip -t "$man_page" || fail "the man page is not valid gzip"
    # man's own warnings (unknown macros, bad escapes) as lintian's man check sees them.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
      man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man reports: $warnings"

    # The maker's checker beside Quastor, with its man page.
    [ -x "$usr/bin/brmskonf-check" ] || fail "no executable usr/bin/brmskonf-check"
    "$usr/bin/brmskonf-check" --version | grep -q '^brmskonf-check ' ||
      fail "brmskonf-check --version does not answer"
    check_man_page="$usr/share/man/man1/brmskonf-check.1.gz"
    [ -f "$check_man_page" ] || fail "no gzip-compressed man page brmskonf-check(1)"
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
      man --warnings -E UTF-8 -l -Tutf8 -Z "$check_man_page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man reports on brmskonf-check(1): $warnings"

    [ -f "$usr/share/doc/quastor/copyright" ] || fail "no copyright file"
    [ -f "$usr/share/doc/quastor/changelog.gz" ] || fail "no changelog.gz"

    # Depends names the package of every library the binary links, of the driver manager
    # that it opens at run time, and of Qt's X11 platform plugin.
    depends=$(dpkg-deb -f "$(the_deb)" Depends)
    recommends=$(dpkg-deb -f "$(the_deb)" Recommends)
    needed=()
    resolved=$(ldd "$usr/bin/quastor")
    while read -r soname; do
      # ldd names the dynamic loader by its path alone, without "=>".
      path=$(awk -v soname="$soname" '
        $1 == soname && $2 == "=>" { print $3; exit }
        substr($1, length($1) - length(soname)) == "/" soname { print $1; exit }' <<<"$resolved")
      needed+=("${path:-$soname}")
    done < <(readelf -d "$usr/bin/quastor" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    [ ${#needed[@]} -gt 0 ] || fail "the binary names no libraries"
    needed+=("$(ldconfig -p | awk '$1 == "libodbc.so.2" && !found { print $NF; found = 1 }')")
    needed+=("$qt_plugin_dir/platforms/libqxcb.so")
    for file in "${needed[@]}"; do
      [ -e "$file" ] || fail "cannot find $file on this system"
      package=$(owner_of "$file")
      [ -n "$package" ] || fail "no Debian package ships $file"
      field_names "$depends" "$package" || fail "Depends lacks $package (for $file): $depends"
    done

    # "E-Mail erstellen" needs xdg-email and, for the file manager on the session bus, dbus-send.
    for helper in xdg-utils dbus-bin; do
      field_names "$recommends" "$helper" || fail "Recommends lacks $helper: $recommends"
    done

    # Every relation names real packages in versions this system satisfies.
    IFS=',' read -r -a relations <<<"$depends, $recommends"
    for relation in "${relations[@]}"; do
      [ -n "${relation// /}" ] || continue
      relation_satisfied "$relation" || fail "nothing installed here satisfies '$relation'"
    done
    echo "PASS (package contents)"
    ;;

  appstream)
    # install-deps.sh brings appstreamcli: its absence is a fault of the machine, not a skip.
    command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (package appstream)"
    unpack
    metainfo=("$root"/usr/share/metainfo/*)
    [ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] ||
      fail "expected one file in usr/share/metainfo, found: ${metainfo[*]##*/}"
    metainfo=${metainfo[0]}
    id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
    [ "${metainfo##*/}" = "$id.metainfo.xml" ] || fail "${metainfo##*/} is not named after its ID '$id'"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate rejects ${metainfo##*/}"

    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -n "$launchable" ] || fail "no desktop-id launchable"
    [ -f "$root/usr/share/applications/$launchable" ] ||
      fail "the launchable $launchable is not a packaged desktop entry"

    # The one release entry is the package's version.
    version=$(dpkg-deb -f "$(the_deb)" Version)
    releases=$(sed -n 's:.*<release version="\([^"]*\)" date="[0-9-]*"/>.*:\1:p' "$metainfo")
    [ "$releases" = "$version" ] || fail "release entries '$releases', package version $version"
    # English untranslated, German for the program's own users.
    grep -q '<summary xml:lang="de">' "$metainfo" || fail "no German summary"
    grep -q '<p xml:lang="de">' "$metainfo" || fail "no German description"
    echo "PASS (package appstream)"
    ;;

  e2e)
    run_e2e=$3
    unpack
    bash "$run_e2e" "$root/usr/bin/quastor" report
    ;;

  *)
    fail "unknown check"
    ;;
esac
