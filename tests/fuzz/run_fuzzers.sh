#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time:
#   run_fuzzers.sh <fuzz build dir> <seconds per target>
# Each target starts from a copy of its committed corpus in corpus/<target>/, so a run never
# grows the committed corpus. A crashing input is kept in <build dir>/fuzz-findings/<target>/
# and is replayed with: <build dir>/tests/fuzz/<target>_fuzzer <file>
# Ends with the line "fuzz: N passed, N failed"; exits non-zero when a target failed.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <fuzz build dir> <seconds per target>" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

work=$(mktemp -d /tmp/quastor-fuzz.XXXXXX)
trap 'rm -rf -- "$work"' EXIT

passed=0
failed=0
for corpus in "$here"/corpus/*/; do
  target=$(basename "$corpus")
  program="$build_dir/tests/fuzz/${target}_fuzzer"
  if [ ! -x "$program" ]; then
    echo "FAIL $target: $program is missing"
    failed=$((failed + 1))
    continue
  fi
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  cp -R "$corpus." "$work/$target/corpus/"
  log="$work/$target/log"
  if "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/$target/findings/" -print_final_stats=1 \
    "$work/$target/corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "PASS $target (${runs:-?} inputs in ${seconds}s)"
    passed=$((passed + 1))
  else
    echo "FAIL $target"
    tail -n 40 "$log"
    mkdir -p "$build_dir/fuzz-findings/$target"
    cp -R "$work/$target/findings/." "$build_dir/fuzz-findings/$target/"
    echo "findings kept in $build_dir/fuzz-findings/$target"
    failed=$((failed + 1))
  fi
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
