// A job's own peak memory, as its platform counts it, for the benchmarks that cannot see the
// job's process from outside (under Wine the measured process is Wine's loader).
#pragma once

namespace quastor::bench {

// With QUASTOR_BENCH_MEMORY_FILE set, appends one line "<peak KiB> <label>" to that file: the
// peak resident set (getrusage) on Linux, the peak working set (GetProcessMemoryInfo) on
// Windows. Without it, nothing.
void AppendPeakMemory();

}  // namespace quastor::bench
