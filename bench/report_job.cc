// Quastor's report job without the window: the report run that the Start action runs, so that
// its time and memory are the program's own.
//
//   bench_report_job <data source> <desktop folder>
//
// The user name and the password come from QUASTOR_BENCH_UID and QUASTOR_BENCH_PWD, so that
// the password stays out of the process list. With QUASTOR_BENCH_PHASES=1 the job prints the
// milliseconds of each phase to standard error; with QUASTOR_BENCH_MEMORY_FILE it appends its
// peak memory there (bench/peak_memory.h). Exit code 0 when the file was written.

#include "app/report_run.h"
#include "bench/peak_memory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

class PhaseClock {
 public:
  explicit PhaseClock(bool enabled) : enabled_(enabled) {}
  void Lap(const char* phase) {
    const Clock::time_point now = Clock::now();
    if (enabled_) {
      std::fprintf(stderr, "%-8s %8.1f ms\n", phase,
                   std::chrono::duration<double, std::milli>(now - last_).count());
    }
    last_ = now;
  }

 private:
  bool enabled_;
  Clock::time_point last_ = Clock::now();
};

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <data source> <desktop folder>\n", argv[0]);
    return 2;
  }
  const std::string data_source = argv[1];
  const std::string desktop = argv[2];
  PhaseClock clock(Environment("QUASTOR_BENCH_PHASES") == "1");

  quastor::app::ReportRun run;
  clock.Lap("setup");
  namespace os = quastor::os;
  const quastor::app::ReportOutcome outcome = run.Run(quastor::app::ReportRunInput{
      os::AnsiText(data_source), os::AnsiText(data_source), os::NativePath(desktop),
      os::ConnectText(Environment("QUASTOR_BENCH_UID")),
      os::ConnectSecret(os::Secret(Environment("QUASTOR_BENCH_PWD"))), 30});
  clock.Lap("run");
  run.Finish();
  clock.Lap("close");
  quastor::bench::AppendPeakMemory();
  if (outcome.kind != quastor::app::ReportOutcomeKind::kWritten) {
    std::fprintf(stderr, "bench_report_job: no report (outcome %d, SQLSTATE %s)\n",
                 static_cast<int>(outcome.kind), outcome.sqlstate.c_str());
    return 1;
  }
  return 0;
}
