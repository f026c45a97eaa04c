# shellcheck shell=bash
# Sourced by the benchmark scripts (scripts/bench.sh, scripts/bench_windows.sh): what both do
# with their throwaway PostgreSQL and their report job's runs.
#   start_bench_database <folder> <rows>...  starts the cluster in <folder>, exports its
#       environment, makes the role dba with a random password ($bench_password) and one
#       database brimsel_<rows> with that many configuration rows for each size;
#   run_report_sizes <runs> <runs_large> <rows>...  the runs of the report job at each size;
#   check_reports <rows> <folder> <case>...  the cases' reports the same and whole.
psql_admin() { psql -q -X -v ON_ERROR_STOP=1 "$@"; }

start_bench_database() {
  local folder=$1 rows
  shift
  bash tests/support/pg_cluster.sh start "$folder"
  set -a
  # shellcheck disable=SC1091
  . "$folder/env"
  set +a
  bench_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  psql_admin -d postgres -c "CREATE ROLE dba LOGIN PASSWORD '$bench_password'" >/dev/null
  for rows in "$@"; do
    create_database "$rows"
  done
}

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

# For each size: one warm-up run of every case, not counted, then <runs> counted runs (<runs_large>
# from 1,000,000 rows on), the outputs checked after the warm-up and after the last run. The
# calling script defines run_jobs_once <rows> yes|no (yes: counted) and check_outputs <rows>.
run_report_sizes() {
  local runs_small=$1 runs_large=$2 rows runs
  shift 2
  for rows in "$@"; do
    runs=$runs_small
    [ "$rows" -lt 1000000 ] || runs=$runs_large
    echo "   $rows rows: 1 warm-up + $runs runs of each case"
    run_jobs_once "$rows" no
    check_outputs "$rows"
    for _ in $(seq "$runs"); do run_jobs_once "$rows" yes; done
    check_outputs "$rows"
  done
}

# Ends the benchmark unless <folder>/<case>/BRMSKonf.dat is the same byte for byte for every
# case, the first being Quastor's, and holds the lines of <rows> configuration rows.
check_reports() {
  local rows=$1 out=$2 quastor=$3 other lines
  shift 3
  for other in "$@"; do
    if ! cmp -s "$out/$quastor/BRMSKonf.dat" "$out/$other/BRMSKonf.dat"; then
      echo "${0##*/}: Quastor's report and the $other loop's differ at $rows rows" >&2
      exit 1
    fi
  done
  # Digest line, name line, five settings, the empty line, one line per row.
  lines=$(wc -l <"$out/$quastor/BRMSKonf.dat")
  if [ "$lines" -ne $((rows + 8)) ]; then
    echo "${0##*/}: the report at $rows rows has $lines lines, not $((rows + 8))" >&2
    exit 1
  fi
}
