#!/usr/bin/env bash
# Benchmark of brmskonf-check against md5sum on the same report file:
#   1. a report of QUASTOR_BENCH_CHECK_MB megabytes (150) written by Quastor's report writer
#      (bench_make_report), and one of a tenth of that size;
#   2. md5sum <file> and brmskonf-check <file>, each its own process measured by
#      bench_measure_process (wall time, peak RSS), alternating run by run so that load from
#      other processes spreads over both; one warm-up run of each is not counted (the file is
#      then in the page cache for both alike).
# The table shows the median wall time and the median peak RSS. The checker must take no more
# than 1.2 times md5sum's time, and its peak RSS must not grow with the file (the tenth-size
# file's against the full one's, within 1 MiB).
#   3. two reports of QUASTOR_BENCH_COMPARE_ROWS rows (100000) of one installation
#      (bench_make_compare_pair): brmskonf-check OLD NEW (the plain check of both) against
#      brmskonf-check --compare OLD NEW, wall time and peak RSS as above; and the compare of a
#      tenth as many rows, for the growth of its memory with the rows. Reported, not judged.
#   4. a hostile stream through a pipe against --compare: a digest line, "bri", then
#      QUASTOR_BENCH_HOSTILE_MB megabytes (1024) of line feeds. It must be refused (exit 2) with a
#      peak RSS of at most 16 MiB: the compare refuses a report over its size limit before it
#      holds rows.
#   5. QUASTOR_BENCH_SMALL_FILES small reports (20000, about 700 bytes each, bench_make_small_reports)
#      in one call of md5sum and of brmskonf-check, alternating as above: the checker must take
#      no more than 1.5 times md5sum's time.
#
# Settings (environment): QUASTOR_BENCH_BUILD_DIR (build-bench), QUASTOR_BENCH_CHECK_MB (150),
# QUASTOR_BENCH_CHECK_RUNS (11), QUASTOR_BENCH_COMPARE_ROWS (100000), QUASTOR_BENCH_HOSTILE_MB
# (1024), QUASTOR_BENCH_SMALL_FILES (20000).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${QUASTOR_BENCH_BUILD_DIR:-build-bench}
megabytes=${QUASTOR_BENCH_CHECK_MB:-150}
runs=${QUASTOR_BENCH_CHECK_RUNS:-11}
compare_rows=${QUASTOR_BENCH_COMPARE_ROWS:-100000}
hostile_mb=${QUASTOR_BENCH_HOSTILE_MB:-1024}
small_files=${QUASTOR_BENCH_SMALL_FILES:-20000}

bash scripts/install-deps.sh
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUASTOR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" -j2 --target brmskonf-check bench_make_report bench_make_compare_pair \
  bench_make_small_reports bench_measure_process \
  >/dev/null
bin=$(cd "$build_dir" && pwd)
measure="$bin/bench/bench_measure_process"
checker="$bin/check/brmskonf-check"

state=$(mktemp -d /tmp/quastor-bench-check.XXXXXX)
trap 'rm -rf -- "$state"' EXIT

median() {
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c }
    END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# measure_sizes <label> <megabytes>: results in $state/<label>-{md5sum,check}
measure_size() {
  local label=$1 size=$2 folder="$state/$1"
  mkdir -p "$folder"
  "$bin/bench/bench_make_report" "$folder" "$size"
  local file="$folder/BRMSKonf.dat"
  # The checker must find the report unchanged, or the time says nothing.
  "$checker" "$file" >/dev/null || { echo "brmskonf-check does not find $file unchanged" >&2; exit 1; }
  md5sum "$file" >/dev/null
  for _ in $(seq "$runs"); do
    "$measure" "$state/$label-md5sum" md5sum "$file" >/dev/null
    "$measure" "$state/$label-check" "$checker" "$file" >/dev/null
  done
  rm -f -- "$file"
}

echo "== reports of $megabytes MB and $((megabytes / 10)) MB, $runs runs each"
measure_size full "$megabytes"
measure_size tenth "$((megabytes / 10))"

echo
printf '%-28s %11s %10s %5s\n' "case" "median ms" "peak MiB" "runs"
for label in full tenth; do
  for tool in md5sum check; do
    file="$state/$label-$tool"
    printf '%-28s %11.1f %10.1f %5s\n' "$tool ($label)" "$(median "$file" 1)" \
      "$(awk -v k="$(median "$file" 2)" 'BEGIN { print k / 1024 }')" "$(wc -l <"$file")"
  done
done

time_ratio=$(awk -v a="$(median "$state/full-check" 1)" -v b="$(median "$state/full-md5sum" 1)" \
  'BEGIN { printf "%.2f", a / b }')
rss_growth=$(awk -v a="$(median "$state/full-check" 2)" -v b="$(median "$state/tenth-check" 2)" \
  'BEGIN { printf "%.0f", a - b }')
echo
echo "brmskonf-check / md5sum on $megabytes MB: ${time_ratio}x (at most 1.20)"
echo "peak RSS growth from $((megabytes / 10)) MB to $megabytes MB: ${rss_growth} KiB (at most 1024)"
check_missed=0
awk -v r="$time_ratio" -v g="$rss_growth" 'BEGIN { exit !(r <= 1.20 && g <= 1024) }' ||
  check_missed=1

# measure_compare <label> <rows>: results in $state/<label>-{both,compare}
measure_compare() {
  local label=$1 rows=$2 folder="$state/$1"
  mkdir -p "$folder/old" "$folder/new"
  "$bin/bench/bench_make_compare_pair" "$folder/old" "$folder/new" "$rows"
  local old="$folder/old/BRMSKonf.dat" new="$folder/new/BRMSKonf.dat"
  "$checker" "$old" "$new" >/dev/null || { echo "brmskonf-check does not find both unchanged" >&2; exit 1; }
  "$checker" --compare "$old" "$new" >"$state/$label-lines" || [ $? -eq 1 ]
  for _ in $(seq "$runs"); do
    "$measure" "$state/$label-both" "$checker" "$old" "$new" >/dev/null
    # Exit code 1 is the compare's "differences", as meant: only 2 and above is a failure.
    "$measure" "$state/$label-compare" "$checker" --compare "$old" "$new" >/dev/null ||
      [ $? -eq 1 ] || { echo "brmskonf-check --compare failed on $old $new" >&2; exit 1; }
  done
}

echo
echo "== comparing two reports of $compare_rows and of $((compare_rows / 10)) rows, $runs runs each"
measure_compare rows "$compare_rows"
measure_compare tenth-rows "$((compare_rows / 10))"
printf '%-28s %11s %10s %5s\n' "case" "median ms" "peak MiB" "runs"
for label in rows tenth-rows; do
  for tool in both compare; do
    file="$state/$label-$tool"
    printf '%-28s %11.1f %10.1f %5s\n' "$tool ($label)" "$(median "$file" 1)" \
      "$(awk -v k="$(median "$file" 2)" 'BEGIN { print k / 1024 }')" "$(wc -l <"$file")"
  done
done
echo "differences found in $compare_rows rows: $(wc -l <"$state/rows-lines") lines," \
  "$(du -k "$state/rows/old/BRMSKonf.dat" | cut -f1) KiB a file"

echo
echo "== a hostile stream of $hostile_mb MB of line feeds through a pipe against --compare"
hostile_status=0
"$measure" "$state/hostile" sh -c \
  '{ printf "%032d\r\nbri" 0; head -c "$1" /dev/zero | tr "\0" "\n"; } | "$2" --compare - "$3"' \
  sh "$((hostile_mb * 1024 * 1024))" "$checker" "$state/rows/old/BRMSKonf.dat" \
  >"$state/hostile-lines" || hostile_status=$?
read -r hostile_ms hostile_kib _ <"$state/hostile"
echo "exit $hostile_status in ${hostile_ms} ms, peak RSS $((hostile_kib / 1024)) MiB (at most 16):"
cat "$state/hostile-lines"
[ "$hostile_status" = 2 ] && [ "$hostile_kib" -le $((16 * 1024)) ] || check_missed=1

echo
echo "== $small_files small reports in one call, $runs runs each"
mkdir -p "$state/small"
"$bin/bench/bench_make_small_reports" "$state/small" "$small_files"
(
  cd "$state/small"
  "$checker" report-*.dat >/dev/null || { echo "brmskonf-check does not find all unchanged" >&2; exit 1; }
  md5sum report-*.dat >/dev/null
  for _ in $(seq "$runs"); do
    "$measure" "$state/small-md5sum" md5sum report-*.dat >/dev/null
    "$measure" "$state/small-check" "$checker" report-*.dat >/dev/null
  done
)
printf '%-28s %11s %10s %5s\n' "case" "median ms" "peak MiB" "runs"
for tool in md5sum check; do
  file="$state/small-$tool"
  printf '%-28s %11.1f %10.1f %5s\n' "$tool ($small_files files)" "$(median "$file" 1)" \
    "$(awk -v k="$(median "$file" 2)" 'BEGIN { print k / 1024 }')" "$(wc -l <"$file")"
done
small_ratio=$(awk -v a="$(median "$state/small-check" 1)" -v b="$(median "$state/small-md5sum" 1)" \
  'BEGIN { printf "%.2f", a / b }')
echo "brmskonf-check / md5sum on $small_files files: ${small_ratio}x (at most 1.50)"
awk -v r="$small_ratio" 'BEGIN { exit !(r <= 1.50) }' || check_missed=1

[ "$check_missed" = 0 ] || { echo "MISSED"; exit 1; }
echo "ok"
