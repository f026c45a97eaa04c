#!/usr/bin/env bash
# Benchmarks of Quastor's report job and start-up, in one run:
#   1. Quastor's report job through db/ and report/ (bench_report_job), no window;
#   2. the same job as a plain ODBC loop (bench_plain_odbc_job): the limit through ODBC;
#   2b. the plain loop making the calls Quastor's queries must make (--report-calls: static
#      cursor, prepare, described columns, SQLExtendedFetch): what those calls cost by themselves;
#   3. psql exporting the same rows with COPY, then md5sum: the native peer;
#   4. start-up to the mapped login form under a private Xvfb, against a bare Qt dialog;
#   5. the data source search with 100 / 1,000 / 10,000 data sources, "BrimselN" the last
#      (bench_locator): the list taken at once against the walk name by name.
# Jobs run at 1,000 / 100,000 / 1,000,000 configuration rows in one throwaway PostgreSQL
# cluster. Every case is its own process; the table shows the median wall time and the median
# peak RSS. Quastor's report file must be byte for byte the plain loop's.
#
# Settings (environment): QUASTOR_BENCH_BUILD_DIR (build-bench), QUASTOR_BENCH_SIZES
# ("1000 100000 1000000"), QUASTOR_BENCH_RUNS (11 runs per size), QUASTOR_BENCH_RUNS_LARGE
# (9 runs from 1,000,000 rows on), QUASTOR_BENCH_STARTUP_RUNS (31),
# QUASTOR_BENCH_LOCATOR_SIZES ("100 1000 10000"), QUASTOR_BENCH_LOCATOR_RUNS (5 runs of the
# list at once), QUASTOR_BENCH_LOCATOR_WALK_RUNS (1 run of the walk). One warm-up run of every
# case is not counted. The cases of one size alternate run by run, so that load from other
# processes spreads over all of them; after the build the run takes one to two minutes, and the
# walk through 10,000 data sources one to four minutes more.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build_dir=${QUASTOR_BENCH_BUILD_DIR:-build-bench}
read -r -a sizes <<<"${QUASTOR_BENCH_SIZES:-1000 100000 1000000}"
read -r -a locator_sizes <<<"${QUASTOR_BENCH_LOCATOR_SIZES:-100 1000 10000}"
runs_small=${QUASTOR_BENCH_RUNS:-11}
runs_large=${QUASTOR_BENCH_RUNS_LARGE:-9}
startup_runs=${QUASTOR_BENCH_STARTUP_RUNS:-31}

bash scripts/install-deps.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUASTOR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" -j2 --target quastor bench_report_job bench_plain_odbc_job \
  bench_bare_dialog bench_measure_process bench_measure_startup bench_locator >/dev/null
bin=$(cd "$build_dir" && pwd)
measure="$bin/bench/bench_measure_process"
measure_startup="$bin/bench/bench_measure_startup"

state=$(mktemp -d /tmp/quastor-bench.XXXXXX)
chmod 755 "$state"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  bash "$repo/tests/support/pg_cluster.sh" stop "$state/pg" >/dev/null 2>&1 || true
  rm -rf -- "$state"
}
trap cleanup EXIT

echo "== PostgreSQL and data"
# shellcheck source=scripts/bench_database.sh
. "$repo/scripts/bench_database.sh"
start_bench_database "$state/pg" "${sizes[@]}"

# A private ODBC configuration: one data source per size, and "BrimselN" for the start-up.
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
mkdir -p "$state/odbc"
cat >"$state/odbc/odbcinst.ini" <<INI
[PostgreSQL ANSI]
Driver=/usr/lib/$multiarch/odbc/psqlodbca.so
INI
: >"$state/odbc/odbc.ini"
{
  for rows in "${sizes[@]}"; do
    printf '[brimsel_%s]\nDriver=PostgreSQL ANSI\nServername=%s\nPort=%s\nDatabase=brimsel_%s\n\n' \
      "$rows" "$PGHOST" "$PGPORT" "$rows"
  done
  printf '[BrimselN]\nDriver=PostgreSQL ANSI\nServername=%s\nPort=%s\nDatabase=brimsel_%s\n' \
    "$PGHOST" "$PGPORT" "${sizes[0]}"
} >"$state/user-odbc.ini"
export ODBCSYSINI="$state/odbc" ODBCINI="$state/user-odbc.ini"
export QUASTOR_BENCH_UID=dba QUASTOR_BENCH_PWD="$bench_password"
unset PGPASSWORD

# The native peer: the same rows through COPY in one psql session, then md5sum of the file. The
# file is synced to disk, as the report is: otherwise the next case's fsync would pay for
# writing it out (ext4 commits other files' pending data with the journal).
cat >"$state/psql_export.sh" <<'SH'
psql -X -q -v ON_ERROR_STOP=1 >"$1/copy.txt" <<'SQL'
COPY (SELECT einstellung, wert FROM dba.einstellungen
      WHERE einstellung IN ('Version', 'Beginn', 'Firma', 'Strasse', 'Ort')) TO STDOUT (DELIMITER ';');
COPY (SELECT bestellnr, installiert, demo, demoanzahl FROM dba.konfiguration
      ORDER BY bestellnr) TO STDOUT (DELIMITER ';');
SQL
sync "$1/copy.txt"
md5sum "$1/copy.txt" >"$1/copy.md5"
SH

results="$state/results"
mkdir -p "$results"

# One run of each job case for a size, appending to the result files unless it is a warm-up.
run_jobs_once() {
  local rows=$1 counted=$2 out="$state/out/$1" sink
  mkdir -p "$out/quastor" "$out/plain" "$out/psql"
  mkdir -p "$out/calls"
  for case_name in quastor plain calls psql; do
    sink="$results/${case_name}_$rows"
    [ "$counted" = yes ] || sink="$state/warmup"
    case $case_name in
      quastor) "$measure" "$sink" "$bin/bench/bench_report_job" "brimsel_$rows" "$out/quastor" ;;
      plain) "$measure" "$sink" "$bin/bench/bench_plain_odbc_job" "brimsel_$rows" "$out/plain" ;;
      calls)
        "$measure" "$sink" "$bin/bench/bench_plain_odbc_job" --report-calls "brimsel_$rows" \
          "$out/calls"
        ;;
      psql)
        "$measure" "$sink" env PGUSER=dba PGPASSWORD="$bench_password" \
          PGDATABASE="brimsel_$rows" sh "$state/psql_export.sh" "$out/psql"
        ;;
    esac
  done
}

check_outputs() {
  local rows=$1 out="$state/out/$1" lines
  check_reports "$rows" "$out" quastor plain calls
  # The peer exports the same rows: five settings and one line per row.
  lines=$(wc -l <"$out/psql/copy.txt")
  if [ "$lines" -ne $((rows + 5)) ]; then
    echo "bench.sh: psql exported $lines lines at $rows rows, not $((rows + 5))" >&2
    exit 1
  fi
}

echo "== Report job"
run_report_sizes "$runs_small" "$runs_large" "${sizes[@]}"

echo "== Start-up (private Xvfb, $startup_runs runs each)"
# -noreset: without it the server resets whenever its last client leaves, and a probe that
# connects during the reset fails.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$state/display" 2>"$state/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$state/display" ] && break
  sleep 0.1
done
if [ ! -s "$state/display" ]; then
  echo "bench.sh: Xvfb did not start" >&2
  cat "$state/xvfb.log" >&2
  exit 1
fi
desktop="$state/Desktop"
mkdir -p "$desktop" "$state/config" "$state/runtime"
chmod 700 "$state/runtime"
printf 'XDG_DESKTOP_DIR="%s"\n' "$desktop" >"$state/config/user-dirs.dirs"
run_startup_once() {
  local counted=$1 sink
  for case_name in quastor bare; do
    sink="$results/startup_$case_name"
    [ "$counted" = yes ] || sink="$state/warmup"
    local program="$bin/app/quastor"
    [ "$case_name" = bare ] && program="$bin/bench/bench_bare_dialog"
    env -u WAYLAND_DISPLAY DISPLAY=":$(cat "$state/display")" QT_QPA_PLATFORM=xcb \
      XDG_CONFIG_HOME="$state/config" XDG_RUNTIME_DIR="$state/runtime" \
      "$measure_startup" "$sink" Quastor "$program"
  done
}
run_startup_once no
for _ in $(seq "$startup_runs"); do run_startup_once yes; done

# Median of one column of a result file.
median() {
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c }
    END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "ok" : "MISSED") }'; }

echo
printf '%-30s %9s %11s %10s %5s\n' "case" "rows" "median ms" "peak MiB" "runs"
for rows in "${sizes[@]}"; do
  for case_name in quastor plain calls psql; do
    file="$results/${case_name}_$rows"
    case $case_name in
      quastor) label="Quastor report job" ;;
      plain) label="plain ODBC loop" ;;
      calls) label="plain loop, Quastor's calls" ;;
      psql) label="psql COPY + md5sum" ;;
    esac
    printf '%-30s %9s %11.1f %10.1f %5s\n' "$label" "$rows" "$(median "$file" 1)" \
      "$(awk -v k="$(median "$file" 2)" 'BEGIN { print k / 1024 }')" "$(wc -l <"$file")"
  done
done
for case_name in quastor bare; do
  file="$results/startup_$case_name"
  label="start-up to mapped form"
  [ "$case_name" = bare ] && label="start-up, bare Qt dialog"
  printf '%-30s %9s %11.1f %10.1f %5s\n' "$label" "-" "$(median "$file" 1)" \
    "$(awk -v k="$(median "$file" 2)" 'BEGIN { print k / 1024 }')" "$(wc -l <"$file")"
done

echo
echo "Ratios (median against median)"
for rows in "${sizes[@]}"; do
  q="$results/quastor_$rows" p="$results/plain_$rows" c="$results/psql_$rows"
  wall=$(ratio "$(median "$q" 1)" "$(median "$p" 1)")
  memory=$(ratio "$(median "$q" 2)" "$(median "$p" 2)")
  printf '  %9s rows: Quastor / plain loop  wall %sx, peak memory %sx\n' "$rows" "$wall" "$memory"
  printf '  %9s rows: Quastor / loop with its calls wall %sx, peak memory %sx\n' "$rows" \
    "$(ratio "$(median "$q" 1)" "$(median "$results/calls_$rows" 1)")" \
    "$(ratio "$(median "$q" 2)" "$(median "$results/calls_$rows" 2)")"
  printf '  %9s rows: plain loop / psql COPY wall %sx, peak memory %sx\n' "$rows" \
    "$(ratio "$(median "$p" 1)" "$(median "$c" 1)")" "$(ratio "$(median "$p" 2)" "$(median "$c" 2)")"
  printf '  %9s rows: Quastor / psql COPY   wall %sx\n' "$rows" \
    "$(ratio "$(median "$q" 1)" "$(median "$c" 1)")"
  target=""
  [ "$rows" = 1000 ] && target=1.10
  [ "$rows" = 1000000 ] && target=1.05
  if [ -n "$target" ]; then
    printf '  target at %s rows: wall %sx <= %s %s, peak memory %sx <= %s %s\n' "$rows" \
      "$wall" "$target" "$(verdict "$wall" "$target")" "$memory" "$target" \
      "$(verdict "$memory" "$target")"
  fi
done
if [ -f "$results/quastor_100000" ] && [ -f "$results/quastor_1000000" ]; then
  for case_name in quastor plain; do
    growth=$(ratio "$(median "$results/${case_name}_1000000" 1)" \
      "$(median "$results/${case_name}_100000" 1)")
    printf '  %-7s 1,000,000 / 100,000 rows: %sx <= 11 %s\n' "$case_name" "$growth" \
      "$(verdict "$growth" 11)"
  done
fi
startup=$(ratio "$(median "$results/startup_quastor" 1)" "$(median "$results/startup_bare" 1)")
printf '  start-up, Quastor / bare dialog: %sx <= 1.10 %s\n' "$startup" "$(verdict "$startup" 1.10)"

echo
for rows in "${sizes[@]}"; do
  printf 'report-%s: %sx plain ODBC loop\n' "$rows" \
    "$(ratio "$(median "$results/quastor_$rows" 1)" "$(median "$results/plain_$rows" 1)")"
done

echo
echo "== Data source search (\"BrimselN\" the last data source; median milliseconds)"
"$bin/bench/bench_locator" "${locator_sizes[@]}"
