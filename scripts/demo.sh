#!/usr/bin/env bash
# The main job on a demo database: builds Quastor, starts a throwaway PostgreSQL with a demo
# Brimsel database, gives Quastor a private ODBC configuration naming the data source "BrimselN"
# and a private desktop folder, runs it, and stops the database when Quastor ends.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo.sh: Kein Display gefunden – starten Sie die Demo in einer grafischen Sitzung oder mit: xvfb-run -a bash scripts/demo.sh" >&2
  exit 1
fi

bash scripts/install-deps.sh
build_dir=${QUASTOR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target quastor

demo_user=dba
demo_password=brimsel
state=$(mktemp -d /tmp/quastor-demo.XXXXXX)
chmod 755 "$state"
cleanup() {
  bash "$repo/tests/support/pg_cluster.sh" stop "$state/pg" || true
  rm -rf -- "$state/odbc" "$state/odbc.ini"
}
trap cleanup EXIT

echo "Starte die Demo-Datenbank ..."
bash tests/support/pg_cluster.sh start "$state/pg"
set -a
# shellcheck disable=SC1091
. "$state/pg/env"
set +a
psql -q -X -v ON_ERROR_STOP=1 -d postgres -c "CREATE DATABASE brimsel" >/dev/null
psql -q -X -v ON_ERROR_STOP=1 -d brimsel -f scripts/demo/brimsel-demo.sql >/dev/null
psql -q -X -v ON_ERROR_STOP=1 -d brimsel >/dev/null <<SQL
CREATE ROLE $demo_user LOGIN PASSWORD '$demo_password';
GRANT USAGE ON SCHEMA dba TO $demo_user;
GRANT SELECT ON ALL TABLES IN SCHEMA dba TO $demo_user;
SQL

# A private ODBC configuration: the driver and the one data source of the demo.
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
mkdir -p "$state/odbc"
cat >"$state/odbc/odbcinst.ini" <<INI
[PostgreSQL ANSI]
Description=PostgreSQL ODBC driver (ANSI)
Driver=/usr/lib/$multiarch/odbc/psqlodbca.so
INI
: >"$state/odbc/odbc.ini"
cat >"$state/odbc.ini" <<INI
[BrimselN]
Description=Brimsel-Demodatenbank
Driver=PostgreSQL ANSI
Servername=$PGHOST
Port=$PGPORT
Database=brimsel
INI

# A private desktop folder, so that the demo leaves the real desktop alone.
desktop="$state/Desktop"
mkdir -p "$desktop" "$state/config"
printf 'XDG_DESKTOP_DIR="%s"\n' "$desktop" >"$state/config/user-dirs.dirs"

cat <<TXT

Quastor startet jetzt auf der Demo-Datenbank.
  Benutzername: $demo_user
  Passwort:     $demo_password
Der Bericht erscheint als $desktop/BRMSKonf.dat

TXT

status=0
env -u PGPASSWORD ODBCSYSINI="$state/odbc" ODBCINI="$state/odbc.ini" XDG_CONFIG_HOME="$state/config" \
  "$build_dir/app/quastor" || status=$?

if [ -f "$desktop/BRMSKonf.dat" ]; then
  echo "Bericht: $desktop/BRMSKonf.dat"
  echo "----------------------------------------------------------------------"
  tr -d '\r' <"$desktop/BRMSKonf.dat"
  echo "----------------------------------------------------------------------"
fi
echo "Quastor endete mit dem Exit-Code $status."
exit "$status"
