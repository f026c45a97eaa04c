#!/usr/bin/env bash
# Installs what is missing, builds Quastor and runs the whole test suite three ways:
#   1. the normal build and its ctest run (build/);
#   2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/);
#   3. the libFuzzer targets, built with clang (build-fuzz/), each run for a bounded time;
#   4. the 32-bit Windows build (build-windows-x86/): quastor.exe and its MSI, checked by their
#      files, and the programs run end to end under a private 32-bit Wine (scripts/wine32.sh,
#      made once in the build tree): natively where the kernel executes i386 code, else under
#      qemu-i386;
#   5. the 64-bit Windows build (mingw-w64, build-windows/): quastor.exe, the MSI with both
#      programs, and the tests under Wine (the hand-over to the real 32-bit program through the
#      32-bit Wine of stage 4).
# Every stage runs even when an earlier one failed; the script exits non-zero when any test,
# build or fuzzer failed, and its last line counts them all: "N passed, N failed".
# QUASTOR_FUZZ_SECONDS sets the time per fuzzer (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=${QUASTOR_BUILD_DIR:-build}
asan_dir=build-asan
fuzz_dir=build-fuzz
windows_dir=build-windows
windows_x86_dir=build-windows-x86
fuzz_seconds=${QUASTOR_FUZZ_SECONDS:-30}
jobs=$(nproc)
# The tests' builds give up on a silent database server after this many seconds, so that the
# scenarios that wait for it stay short (the shipped default is 30).
login_timeout=8

logs=$(mktemp -d /tmp/quastor-test.XXXXXX)
trap 'rm -rf -- "$logs"' EXIT

total_passed=0
total_failed=0

# Adds a stage's counts from the summary line of its log: ctest's "... N tests failed out of M"
# or the fuzz runner's "fuzz: N passed, N failed". A stage that ended without its summary
# line counts as one failure.
count_stage() {
  local log=$1 passed failed out_of
  if out_of=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" | tail -1) && [ -n "$out_of" ]; then
    failed=$(awk '{print $1}' <<<"$out_of")
    passed=$(($(awk '{print $6}' <<<"$out_of") - failed))
  elif out_of=$(grep -Eo '^fuzz: [0-9]+ passed, [0-9]+ failed' "$log" | tail -1) && [ -n "$out_of" ]; then
    passed=$(awk '{print $2}' <<<"$out_of")
    failed=$(awk '{print $4}' <<<"$out_of")
  else
    passed=0
    failed=1
  fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
}

# Starts a stage with its heading, ending the one before; the summary lists how long each took.
stage_times=()
stage_name=""
stage_began=$SECONDS
stage() {
  end_stage
  stage_name=$1
  stage_began=$SECONDS
  echo "=== $1 ==="
}
end_stage() {
  [ -z "$stage_name" ] || stage_times+=("$((SECONDS - stage_began)) s  $stage_name")
  stage_name=""
}

# Runs a configure or build step; its failure counts as one failed test.
run_build() {
  local stage=$1
  shift
  if ! "$@"; then
    echo "BUILD FAILED: $stage"
    total_failed=$((total_failed + 1))
    return 1
  fi
}

# Runs a test stage with its output shown and kept in $logs/<stage>, and counts its results.
run_counted() {
  local stage=$1
  shift
  "$@" 2>&1 | tee "$logs/$stage" || true
  count_stage "$logs/$stage"
}

# --- 1. the normal build ---
stage "Tests ($build_dir)"
if run_build normal cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUASTOR_LOGIN_TIMEOUT="$login_timeout" &&
  run_build normal cmake --build "$build_dir" -j"$jobs"; then
  run_counted normal ctest --test-dir "$build_dir" --output-on-failure -j2
fi

# --- 2. AddressSanitizer and UndefinedBehaviorSanitizer ---
stage "Tests with AddressSanitizer and UndefinedBehaviorSanitizer ($asan_dir)"
# The suppressions name third-party ODBC and D-Bus libraries only. A world-readable copy, as
# some tests run their program as user nobody. The slow unwinder gives whole stacks through
# libraries built without frame pointers, which the suppressions need to match.
suppressions="$logs/lsan.supp"
cp tests/sanitizers/lsan.supp "$suppressions"
chmod 755 "$logs"
chmod 644 "$suppressions"
if run_build sanitizers cmake -S . -B "$asan_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUASTOR_SANITIZE=ON -DQUASTOR_LOGIN_TIMEOUT="$login_timeout" &&
  run_build sanitizers cmake --build "$asan_dir" -j"$jobs"; then
  run_counted sanitizers env \
    ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1 \
    LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$asan_dir" --output-on-failure -j2
fi

# --- 3. libFuzzer targets ---
stage "Fuzzers, ${fuzz_seconds}s each ($fuzz_dir)"
if run_build fuzzers env CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUASTOR_BUILD_FUZZERS=ON -DQUASTOR_BUILD_TESTS=OFF &&
  run_build fuzzers cmake --build "$fuzz_dir" -j"$jobs" --target quastor_fuzzers; then
  run_counted fuzzers bash tests/fuzz/run_fuzzers.sh "$fuzz_dir" "$fuzz_seconds"
fi

# --- 4. the 32-bit Windows build, checked by its files and run under the 32-bit Wine ---
stage "32-bit Windows build, its checks and its tests under the 32-bit Wine ($windows_x86_dir)"
x86_program=""
if run_build windows-x86 cmake -S . -B "$windows_x86_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake -DQUASTOR_LOGIN_TIMEOUT="$login_timeout" &&
  run_build windows-x86 cmake --build "$windows_x86_dir" -j"$jobs"; then
  x86_program="$PWD/$windows_x86_dir/app/quastor.exe"
  run_counted windows-x86 ctest --test-dir "$windows_x86_dir" --output-on-failure
fi

# --- 5. the 64-bit Windows build, tested under Wine ---
# Its MSI holds the 32-bit program of stage 4, which is not built a second time (when stage 4
# failed, the 64-bit build tries to make it itself); the hand-over test runs that program under
# stage 4's 32-bit Wine, which is not fetched a second time.
stage "Windows build and tests under Wine ($windows_dir)"
if run_build windows cmake -S . -B "$windows_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake -DQUASTOR_LOGIN_TIMEOUT="$login_timeout" \
  -DQUASTOR_X86_PROGRAM="$x86_program" -DQUASTOR_WINE32_DIR="$PWD/$windows_x86_dir/wine32" &&
  run_build windows cmake --build "$windows_dir" -j"$jobs"; then
  # One Wine prefix serves the whole run; its fixture makes it first and ends it last.
  run_counted windows ctest --test-dir "$windows_dir" --output-on-failure
fi

end_stage
printf 'stage time: %s\n' "${stage_times[@]}"
echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
