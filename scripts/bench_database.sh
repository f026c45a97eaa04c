# shellcheck shell=bash
# Sourced by the benchmark scripts (scripts/bench.sh, scripts/bench_windows.sh) once PostgreSQL's
# environment is exported: the role dba with a random password ($bench_password) and
# create_database <rows>, which makes the database brimsel_<rows> with that many configuration
# rows.
psql_admin() { psql -q -X -v ON_ERROR_STOP=1 "$@"; }

bench_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
psql_admin -d postgres -c "CREATE ROLE dba LOGIN PASSWORD '$bench_password'" >/dev/null

create_database() {
  local rows=$1 db="brimsel_$1"
  psql_admin -d postgres -c "CREATE DATABASE $db" >/dev/null
  psql_admin -d "$db" >/dev/null <<SQL
CREATE SCHEMA dba;
CREATE TABLE dba.einstellungen (einstellung varchar(40) PRIMARY KEY, wert varchar(200));
CREATE TABLE dba.konfiguration (
  bestellnr integer PRIMARY KEY,
  installiert varchar(1),
  demo varchar(1),
  demoanzahl integer
);
INSERT INTO dba.einstellungen VALUES
  ('Version', '7.4.2'), ('Beginn', '2019-01-01'), ('Firma', 'Müller & Söhne GmbH'),
  ('Strasse', 'Lindenstraße 12'), ('Ort', '34117 Kassel'), ('Sprache', 'Deutsch');
-- Every 7th count is NULL (written as 0), every 11th flag pair NULL (written empty).
INSERT INTO dba.konfiguration
SELECT 1000 + i,
       CASE WHEN i % 11 = 0 THEN NULL WHEN i % 3 = 0 THEN 'N' ELSE 'J' END,
       CASE WHEN i % 11 = 0 THEN NULL WHEN i % 5 = 0 THEN 'J' ELSE 'N' END,
       CASE WHEN i % 7 = 0 THEN NULL ELSE i % 100 END
FROM generate_series(1, $rows) AS i;
GRANT USAGE ON SCHEMA dba TO dba;
GRANT SELECT ON ALL TABLES IN SCHEMA dba TO dba;
SQL
  # Sets the hint bits and the statistics now, so that no measured run pays for them.
  psql_admin -d "$db" -c "VACUUM (FREEZE, ANALYZE)" >/dev/null
}
