// Quastor's report job without the window: the same objects, settings and calls in the same
// order as the Start action, so that its time and memory are the program's own.
//
//   bench_report_job <data source> <desktop folder>
//
// The user name and the password come from QUASTOR_BENCH_UID and QUASTOR_BENCH_PWD, so that
// the password stays out of the process list. With QUASTOR_BENCH_PHASES=1 the job prints the
// milliseconds of each phase to standard error. Exit code 0 when the file was written.

#include "db/query.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "report/report_file.h"
#include "report/report_text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

// Set-up as the form's creation does it: read-only transaction, both queries bound, prepared,
// with a static cursor and the fixed statements.
void SetUp(quastor::db::WODBCTransaction& transaction, quastor::db::WQuery& einstellungen,
           quastor::db::WQuery& konfiguration) {
  transaction.SetUpODBC();
  transaction.SetAccessModeReadOnly();
  transaction.SetDriverCompletion(SQL_DRIVER_NOPROMPT);
  const std::pair<quastor::db::WQuery*, const char*> queries[] = {
      {&einstellungen, quastor::db::kEinstellungenSQL},
      {&konfiguration, quastor::db::kKonfigurationSQL},
  };
  for (const auto& [query, sql] : queries) {
    query->Bind(transaction);
    query->SetPrepare(true);
    query->SetCursorType(SQL_CURSOR_STATIC);
    query->SetSQL(sql);
  }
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

  quastor::db::WODBCTransaction transaction;
  quastor::db::WQuery einstellungen;
  quastor::db::WQuery konfiguration;
  SetUp(transaction, einstellungen, konfiguration);
  clock.Lap("setup");

  transaction.SetDataSourceName(data_source);
  transaction.SetUserID(Environment("QUASTOR_BENCH_UID"));
  transaction.SetPassword(Environment("QUASTOR_BENCH_PWD"));
  if (!transaction.Connect()) {
    std::fprintf(stderr, "bench_report_job: cannot connect to %s\n", data_source.c_str());
    return 1;
  }
  clock.Lap("connect");

  einstellungen.Open();
  konfiguration.Open();
  clock.Lap("open");
  // Built as the Start action builds it: the name line, then the report lines appended.
  std::string report_text = data_source + "\n";
  const std::optional<std::string> lines =
      quastor::report::BuildReportText(einstellungen, konfiguration);
  if (lines) report_text += *lines;
  clock.Lap("text");
  const bool written =
      lines.has_value() && quastor::report::WriteReportFileContent(desktop, report_text);
  clock.Lap("file");

  einstellungen.Close();
  konfiguration.Close();
  transaction.Disconnect();
  clock.Lap("close");
  if (!written) {
    std::fprintf(stderr, "bench_report_job: cannot write the report into %s\n", desktop.c_str());
    return 1;
  }
  return 0;
}
