#include "bench/peak_memory.h"

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>

namespace quastor::bench {

// Under Wine the peak working set is the process's VmHWM, its peak resident set; Wine's
// PeakPagefileUsage is only the private memory at the time of the call, so it is not taken.
void AppendPeakMemory() {
  const char* path = std::getenv("QUASTOR_BENCH_MEMORY_FILE");
  if (path == nullptr || *path == '\0') return;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return;
  std::FILE* out = std::fopen(path, "ab");
  if (out == nullptr) return;
  std::fprintf(out, "%llu peak-working-set\n",
               static_cast<unsigned long long>(counters.PeakWorkingSetSize / 1024));
  std::fclose(out);
}

}  // namespace quastor::bench
