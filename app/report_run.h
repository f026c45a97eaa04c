#pragma once

#include "db/query.h"
#include "db/transaction.h"
#include "os/encoded_text.h"
#include "os/system_library.h"
#include "report/file_replace.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace quastor::app {

// How one run of the report ended.
enum class ReportOutcomeKind {
  kWritten,            // the report file is on the desktop
  kConnectRefused,     // the login was refused, or may have been (the driver cannot tell)
  kServerUnreachable,  // the server could not be reached: not running, unknown host, no network
  kDatabaseMissing,    // the server answered, but the data source's database is not there
  kSetUpFault,  // the data source's driver is missing, cannot be loaded or is of the other bitness
  kNoDriverManager,  // the ODBC driver manager itself is missing or unusable: no ODBC at all
  kNoAnswer,         // the server did not answer within the login timeout
  kReadDenied,       // connected, but the user may not read a table (`table` names it)
  kConnectionLost,   // the connection broke off during the read
  kStatementEnded,   // the server ended a query (a statement timeout, a cancel by the server)
  kReadIncomplete,   // connected, but the data could not be read whole for another reason
  kWriteFailed,      // the data are whole, but the file could not be written (`write_fault`)
  kCancelled,        // the close of the window ended the run before the file was begun
};

struct ReportOutcome {
  ReportOutcome() = default;
  ReportOutcome(ReportOutcomeKind kind_of, std::string state, std::string table_name = {})
      : kind(kind_of), sqlstate(std::move(state)), table(std::move(table_name)) {}

  ReportOutcomeKind kind = ReportOutcomeKind::kCancelled;
  // The driver's SQLSTATE of the failure, where it gave one.
  std::string sqlstate;
  // For kReadDenied: the table as the user knows it ("Einstellungen", "Konfiguration").
  std::string table;
  // For kWriteFailed: why.
  report::WriteFault write_fault = report::WriteFault::kNone;
  // For support: what failed, then every diagnostic record of the driver manager and the driver
  // or the system's own words, UTF-8, bounded in size; never the password.
  std::string details;
};

// What one run needs from the form.
struct ReportRunInput {
  // The data source as the driver manager or the registry listed it: the name to connect with.
  os::AnsiText data_source;
  // The report's first line: the matching name in lower case.
  os::AnsiText report_name;
  os::NativePath desktop_path;
  os::ConnectText user;
  os::ConnectSecret password;
  unsigned login_timeout_seconds = 30;
};

// The whole job behind "Start", without a window: connect, read both tables, build the text,
// digest it and write the file; one outcome. It owns the transaction and the two queries, set
// up as the form sets them up. A run can go on a thread of its own (Start), so that the window
// stays alive while the database works, and be cancelled from the window's thread.
class ReportRun {
 public:
  // The driver manager loaded (the system's, unless a test names another library), the
  // read-only connection handle allocated, both queries bound.
  explicit ReportRun(std::string driver_manager_library = os::kDriverManagerLibrary);
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;
  // Only ever reached when no worker runs (the window waits for it, or abandons the run).
  ~ReportRun();

  db::WODBCTransaction& transaction() { return transaction_; }
  db::WQuery& query_einstellungen() { return einstellungen_; }
  db::WQuery& query_konfiguration() { return konfiguration_; }

  // The job on the calling thread. The password is handed on to the transaction, and so gone
  // from `input`. The connection and the queries stay open afterwards (Finish closes them), so
  // that the caller can show the outcome first.
  ReportOutcome Run(ReportRunInput input);
  // Closes both queries and disconnects.
  void Finish();

  // The same job on a worker thread; IsDone tells when its outcome is there.
  void Start(ReportRunInput input);
  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // The worker's outcome, once IsDone; joins the finished worker.
  ReportOutcome TakeOutcome();

  // From any thread: no file is begun after this; a statement that is executing or fetching is
  // asked to stop (SQLCancel, from a thread of its own, so that a driver manager that
  // serialises calls cannot block the caller). A connect in progress cannot be cancelled: it
  // ends at the login timeout. A write already begun is finished.
  void Cancel();
  // True when the run has begun the file (and so will finish it whatever Cancel says).
  bool IsWriting() const;
  // True while the run waits for the connect, which no cancel reaches.
  bool IsConnecting() const;
  // Lets a worker that did not end in time go on alone: the process will end without waiting
  // for it (EndOfProcess). The run is the process's from now on and stays alive as long as it.
  static void Abandon(std::unique_ptr<ReportRun> run);
  static bool AnyAbandoned();

 private:
  enum class Phase { kIdle, kConnecting, kReading, kWriting };

  ReportOutcome Connect(ReportRunInput& input);
  ReportOutcome ReadAndWrite(const ReportRunInput& input);
  // The outcome of a read that did not deliver all rows: the first query that failed.
  ReportOutcome ReadFailure() const;
  bool EnterPhase(Phase phase);

  db::WODBCTransaction transaction_;
  db::WQuery einstellungen_;
  db::WQuery konfiguration_;

  mutable std::mutex mutex_;  // guards phase_, cancelled_
  Phase phase_ = Phase::kIdle;
  bool cancelled_ = false;

  std::thread worker_;
  std::thread canceller_;
  std::atomic<bool> done_{false};
  ReportOutcome outcome_;
};

// What a failed connect means, from the driver's diagnostics and how long it took: the SQLSTATEs
// of the standard first, then the native errors and texts of the drivers that fold several
// causes into one SQLSTATE.
ReportOutcome ClassifyConnectFailure(const db::OdbcCallRecord& call,
                                     std::chrono::steady_clock::duration took,
                                     unsigned login_timeout_seconds);

// What a failed read of `table` ("Einstellungen" or "Konfiguration") means.
ReportOutcome ClassifyReadFailure(const db::OdbcCallRecord& call, const std::string& table);

// "<what failed> (<function>)" and one line per diagnostic record, "[SQLSTATE] (native) text",
// the texts shown in UTF-8; bounded in size.
std::string DescribeFailedCall(const std::string& what, const db::OdbcCallRecord& call);

}  // namespace quastor::app
