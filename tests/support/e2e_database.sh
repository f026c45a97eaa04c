# Sourced by the end-to-end scripts of both programs: the same database, user and expected report
# bytes, so that the Windows program is held to the Linux program's output byte for byte.
# Needs $work, $support and $own_cluster (stopped by the caller's cleanup) from the caller.

# Uses the CTest fixture's cluster when QUASTOR_TEST_PG_STATE names one, otherwise starts its
# own; creates a database with the two tables and a role that may read them. Sets $db, $user and
# $password, and defines drop_db, which the caller's exit trap runs.
e2e_create_database() {
  local prefix=$1 pg_env
  if [ -n "${QUASTOR_TEST_PG_STATE:-}" ] && [ -f "$QUASTOR_TEST_PG_STATE/env" ]; then
    pg_env="$QUASTOR_TEST_PG_STATE/env"
  else
    own_cluster="$work/pg"
    bash "$support/pg_cluster.sh" start "$own_cluster" >/dev/null
    pg_env="$own_cluster/env"
  fi
  set -a
  # shellcheck disable=SC1090
  . "$pg_env"
  set +a
  db="${prefix}_$$_$RANDOM"
  user="${prefix}_$$_$RANDOM"
  password='Ge;h{e}im 1'
  psql -q -X -v ON_ERROR_STOP=1 -d postgres -c "CREATE DATABASE $db" >/dev/null
  psql -q -X -v ON_ERROR_STOP=1 -d "$db" >/dev/null <<SQL
CREATE SCHEMA dba;
CREATE TABLE dba.einstellungen (einstellung varchar(40), wert varchar(200));
CREATE TABLE dba.konfiguration (bestellnr integer, installiert varchar(1), demo varchar(1),
                                demoanzahl integer);
INSERT INTO dba.einstellungen VALUES
  ('Version', '7.4.2'), ('Sprache', 'Deutsch'), ('Beginn', '2019-01-01'),
  ('Firma', 'Müller & Söhne; Haustechnik'), ('Strasse', 'Lindenstraße 12'),
  ('Ort', NULL);
INSERT INTO dba.konfiguration VALUES
  (1020, 'N', 'J', 30), (1005, 'J', 'N', 0), (1010, 'J', 'N', NULL);
CREATE ROLE $user LOGIN PASSWORD '${password//\'/\'\'}';
GRANT USAGE ON SCHEMA dba TO $user;
GRANT SELECT ON ALL TABLES IN SCHEMA dba TO $user;
SQL
}

# A session that a test left behind (a program that was closed while it waited) is ended first.
drop_db() {
  psql -q -X -d postgres -c "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '$db'" \
    -c "DROP DATABASE IF EXISTS $db" -c "DROP ROLE IF EXISTS $user" >/dev/null 2>&1 || true
}

# True when the file holds exactly the report of that database for the data source "brimseln":
# the digest line (md5sum of the text from its fourth byte) and the text, with CR LF line ends.
# The text is UTF-8, as the Linux program reads it under a UTF-8 locale; a second argument names
# a file with the expected bytes instead (the Windows goldens, in an ANSI code page).
e2e_report_is_expected() {
  local report_file=$1 golden=${2:-} text digest
  if [ -n "$golden" ]; then
    cmp "$golden" "$report_file" || {
      od -c "$report_file" | head -20 >&2
      return 1
    }
    return 0
  fi
  text=$'brimseln\nVersion;7.4.2\nBeginn;2019-01-01\nFirma;Müller & Söhne; Haustechnik\nStrasse;Lindenstraße 12\nOrt;\n\n1005;J;N;0\n1010;J;N;0\n1020;N;J;30\n'
  digest=$(printf '%s' "${text:3}" | md5sum | cut -c1-32)
  { printf '%s\n' "$digest"; printf '%s' "$text"; } | perl -pe 's/\n/\r\n/' >"$work/expected"
  cmp "$work/expected" "$report_file" || {
    od -c "$report_file" | head -20 >&2
    return 1
  }
}
