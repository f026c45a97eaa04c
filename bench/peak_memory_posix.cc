/*
 * Appends the process's memory high-water mark as it stands at the call, so later growth is
 * missed; without a usable reading or file it returns silently.
 */
#include "bench/peak_memory.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace quastor::bench {

void AppendPeakMemory() {
  const char* path = std::getenv("QUASTOR_BENCH_MEMORY_FILE");
  // An empty value counts as unset.
  if (path == nullptr || *path == '\0') return;
  rusage usage{};
  // RUSAGE_SELF covers all threads of this process but not its children.
  if (getrusage(RUSAGE_SELF, &usage) != 0) return;
  std::FILE* out = std::fopen(path, "a");
  if (out == nullptr) return;
  std::fprintf(out, "%ld peak-rss\n", usage.ru_maxrss);  // KiB on Linux
  std::fclose(out);
}

}  // namespace quastor::bench
