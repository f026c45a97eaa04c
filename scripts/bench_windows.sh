#!/usr/bin/env bash
# The Windows program's report job under Wine, against a plain ODBC loop built with mingw-w64:
#   1. Quastor's report run without the window (bench_report_job.exe: app::ReportRun with the
#      Windows pieces: the wide connect, the file replace through the W functions);
#   2. the plain loop making the calls Quastor's queries make (bench_plain_odbc_job.exe
#      --report-calls: static cursor, prepare, SQLDescribeCol and SQLColAttributes,
#      SQLExtendedFetch), linked against odbc32.dll, digesting with CNG's MD5, writing the file
#      through a temporary file, FlushFileBuffers and MoveFileEx: the yardstick;
#   3. the plain loop with the driver's default cursor (SQLExecDirect, SQLFetch): what the calls
#      of 2. cost by themselves.
# Both under the same private Wine prefix, its wineserver kept running, through Wine's ODBC32 and
# the host's unixODBC to psqlODBC (ANSI) and a throwaway PostgreSQL, as the Windows tests reach
# their database (cmake/QuastorTests.cmake); the data sources ask for client_encoding WIN1252
# as the Wine end-to-end tests do. At 1,000 / 100,000 / 1,000,000 configuration rows; every run
# is a Wine process of its own, one warm-up run of each case not counted, the cases alternating.
# Wall time: from the start of `wine` to its end. Peak memory: the peak resident set of the
# Windows process, which is the peak working set that GetProcessMemoryInfo gives under Wine (the
# job writes it at its end, bench/peak_memory.h); the probe's peak RSS of the wine process is
# printed beside it. Quastor's report must be byte for byte the loop's.
#
# Needs the 64-bit Windows build (docs/windows.md; default build-windows/); builds its targets
# bench_report_job and bench_plain_odbc_job, which no other target builds.
# Settings (environment): QUASTOR_BENCH_WINDOWS_BUILD_DIR (build-windows), QUASTOR_BENCH_SIZES
# ("1000 100000 1000000"), QUASTOR_BENCH_RUNS (7 runs per size), QUASTOR_BENCH_RUNS_LARGE (5 runs
# from 1,000,000 rows on). After the build the run takes five to ten minutes; a 1,000,000-row run
# takes four to six seconds under Wine. The CPU time (user and system) of each case is printed
# too: it holds when other processes load the machine and the wall times drift.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build_dir=${QUASTOR_BENCH_WINDOWS_BUILD_DIR:-build-windows}
read -r -a sizes <<<"${QUASTOR_BENCH_SIZES:-1000 100000 1000000}"
runs_small=${QUASTOR_BENCH_RUNS:-7}
runs_large=${QUASTOR_BENCH_RUNS_LARGE:-5}

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "bench_windows.sh: no Windows build in $build_dir; configure and build it first (docs/windows.md)" >&2
  exit 1
fi
nice -n 10 cmake --build "$build_dir" -j2 --target bench_windows >/dev/null
measure="$(cd "$build_dir/bench" && pwd)/bench_measure_process"

state=$(mktemp -d /tmp/quastor-wbench.XXXXXX)
chmod 755 "$state"
cleanup() {
  bash "$repo/tests/windows/wine_prefix.sh" cleanup "$state/wine" >/dev/null 2>&1 || true
  bash "$repo/tests/support/pg_cluster.sh" stop "$state/pg" >/dev/null 2>&1 || true
  rm -rf -- "$state"
}
trap cleanup EXIT
# Both jobs stripped, as the packages ship the program: Wine reads a mingw program's sections
# into memory whole, the debug information with them, which would count as the job's memory.
strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build_dir/CMakeCache.txt")
bin="$state/bin"
mkdir -p "$bin"
for job in bench_report_job bench_plain_odbc_job; do
  "$strip" -o "$bin/$job.exe" "$build_dir/bench/$job.exe"
done

echo "== PostgreSQL and data"
# shellcheck source=scripts/bench_database.sh
. "$repo/scripts/bench_database.sh"
start_bench_database "$state/pg" "${sizes[@]}"

# The host's ODBC configuration, which Wine's ODBC32 reaches through unixODBC.
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
mkdir -p "$state/odbc"
printf '[PostgreSQL ANSI]\nDriver=/usr/lib/%s/odbc/psqlodbca.so\n' "$multiarch" \
  >"$state/odbc/odbcinst.ini"
: >"$state/odbc/odbc.ini"
for rows in "${sizes[@]}"; do
  printf '[brimsel_%s]\nDriver=PostgreSQL ANSI\nServername=%s\nPort=%s\nDatabase=brimsel_%s\n' \
    "$rows" "$PGHOST" "$PGPORT" "$rows"
  printf "ConnSettings=SET client_encoding TO 'WIN1252'\n\n"
done >"$state/user-odbc.ini"
export ODBCSYSINI="$state/odbc" ODBCINI="$state/user-odbc.ini"
export QUASTOR_BENCH_UID=dba QUASTOR_BENCH_PWD="$bench_password"
unset PGPASSWORD

echo "== Wine prefix"
bash tests/windows/wine_prefix.sh setup "$state/wine"
export WINEPREFIX="$state/wine/prefix" HOME="$state/wine/home" WINEDEBUG=-all
export XDG_CONFIG_HOME="$state/wine/home/.config" XDG_DATA_HOME="$state/wine/home/.local/share"
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# A wineserver that stays between the runs, so that no run pays for starting it; the set-up's
# own one ends first.
timeout 60 wineserver -w
wineserver -p
wine_version=$(wine --version)

results="$state/results"
mkdir -p "$results"

# One run of each case for a size; its lines go to the result files unless it is a warm-up.
run_jobs_once() {
  local rows=$1 counted=$2 out="$state/out/$1" sink memory
  for case_name in quastor calls plain; do
    mkdir -p "$out/$case_name"
    sink="$results/${case_name}_$rows" memory="$results/memory_${case_name}_$rows"
    if [ "$counted" != yes ]; then
      sink="$state/warmup" memory="$state/warmup-memory"
    fi
    local program=("$bin/bench_report_job.exe")
    case $case_name in
      calls) program=("$bin/bench_plain_odbc_job.exe" --report-calls) ;;
      plain) program=("$bin/bench_plain_odbc_job.exe") ;;
    esac
    QUASTOR_BENCH_MEMORY_FILE=$(winepath -w "$memory") \
      "$measure" "$sink" wine "${program[@]}" "brimsel_$rows" "$(winepath -w "$out/$case_name")"
  done
}

check_outputs() { check_reports "$1" "$state/out/$1" quastor calls plain; }

echo "== Report job under $wine_version, psqlODBC $(dpkg-query -W -f '${Version}' odbc-postgresql 2>/dev/null || echo '?')"
run_report_sizes "$runs_small" "$runs_large" "${sizes[@]}"

# Median of one column of a file, of the lines whose last field is `label` when one is given.
median() {
  awk -v c="$2" -v l="${3:-}" 'l == "" || $NF == l { print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 }
      END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "ok" : "MISSED") }'; }

echo
echo "Medians; memory in MiB: the peak working set, and the probe's peak RSS of the wine process"
printf '%-30s %9s %9s %9s %12s %9s %5s\n' case rows "wall ms" "CPU ms" "working set" "wine RSS" runs
for rows in "${sizes[@]}"; do
  for case_name in quastor calls plain; do
    file="$results/${case_name}_$rows"
    case $case_name in
      quastor) label="Quastor report job" ;;
      calls) label="plain loop, Quastor's calls" ;;
      plain) label="plain loop, default cursor" ;;
    esac
    printf '%-30s %9s %9.1f %9.1f %12s %9s %5s\n' "$label" "$rows" "$(median "$file" 1)" \
      "$(median "$file" 4)" "$(mib "$(median "$results/memory_${case_name}_$rows" 1 peak-working-set)")" \
      "$(mib "$(median "$file" 2)")" "$(wc -l <"$file")"
  done
done

echo
echo "Ratios, Quastor / plain loop with its calls (median against median)"
for rows in "${sizes[@]}"; do
  q="$results/quastor_$rows" c="$results/calls_$rows"
  wall=$(ratio "$(median "$q" 1)" "$(median "$c" 1)")
  memory=$(ratio "$(median "$results/memory_quastor_$rows" 1 peak-working-set)" \
    "$(median "$results/memory_calls_$rows" 1 peak-working-set)")
  printf '  %9s rows: wall %sx, peak working set %sx, CPU time %sx\n' "$rows" "$wall" "$memory" \
    "$(ratio "$(median "$q" 4)" "$(median "$c" 4)")"
  if [ "$rows" = 1000000 ]; then
    printf '  target at %s rows: wall %sx <= 1.05 %s, peak working set %sx <= 1.05 %s\n' "$rows" \
      "$wall" "$(verdict "$wall" 1.05)" "$memory" "$(verdict "$memory" 1.05)"
  fi
done

echo
echo "Wall times of every counted run at the largest size (ms)"
for case_name in quastor calls plain; do
  printf '  %-8s %s\n' "$case_name" "$(awk '{ printf "%.0f ", $1 }' "$results/${case_name}_${sizes[-1]}")"
done
