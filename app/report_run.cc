#include "report_run.h"

#include "db/statements.h"
#include "os/system_library.h"
#include "report/report_file.h"
#include "report/report_text.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quastor::app {
namespace {

using Clock = std::chrono::steady_clock;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// unixODBC says that it cannot load a data source's driver library with 01000 "Can't open lib".
bool IsDriverLibraryMissing(const db::OdbcDiagnostic& diagnostic) {
  return diagnostic.sqlstate == "01000" &&
         diagnostic.message.find("Can't open lib") != std::string::npos;
}

bool IsTimeoutState(std::string_view sqlstate) {
  return sqlstate == "HYT00" || sqlstate == "HYT01" || sqlstate == "S1T00";
}

// The first SQLSTATE that says something, skipping the driver manager's general warnings.
std::string MainSqlState(const db::OdbcCallRecord& call) {
  for (const db::OdbcDiagnostic& diagnostic : call.diagnostics) {
    if (diagnostic.sqlstate != "01000" || IsDriverLibraryMissing(diagnostic)) {
      return diagnostic.sqlstate;
    }
  }
  return call.diagnostics.empty() ? std::string() : call.diagnostics.front().sqlstate;
}

// The SQLSTATE of a query that did not deliver all its rows.
std::string ReadFailureState(const db::WQuery& einstellungen, const db::WQuery& konfiguration) {
  for (const db::WQuery* query : {&einstellungen, &konfiguration}) {
    if (query->ReadFailed() || !query->IsOpen()) {
      std::string state = MainSqlState(query->LastCall());
      if (!state.empty()) return state;
    }
  }
  return std::string();
}

void SetUpQuery(db::WQuery& query, db::WODBCTransaction& transaction, const char* sql) {
  query.Bind(transaction);
  query.SetPrepare(true);
  query.SetCursorType(SQL_CURSOR_STATIC);
  query.SetSQL(sql);
}

// The runs whose worker did not end in time. Never freed: the process ends without them.
std::vector<std::shared_ptr<ReportRun>>* AbandonedRuns() {
  static auto* runs = new std::vector<std::shared_ptr<ReportRun>>();
  return runs;
}
std::atomic<bool> g_any_abandoned{false};

}  // namespace

ReportOutcome ClassifyConnectFailure(const db::OdbcCallRecord& call, Clock::duration took,
                                     unsigned login_timeout_seconds) {
  // Without the driver manager there is no ODBC at all: neither a password nor a driver.
  if (call.function == os::kLoadLibraryFunction) return {ReportOutcomeKind::kNoDriverManager, ""};
  for (const db::OdbcDiagnostic& diagnostic : call.diagnostics) {
    if (StartsWith(diagnostic.sqlstate, "IM") || IsDriverLibraryMissing(diagnostic)) {
      return {ReportOutcomeKind::kSetUpFault, diagnostic.sqlstate};
    }
    if (IsTimeoutState(diagnostic.sqlstate))
      return {ReportOutcomeKind::kNoAnswer, diagnostic.sqlstate};
  }
  const std::string state = MainSqlState(call);
  // psqlODBC gives 08001 both for a refused login and for a login timeout: only the time the
  // connect took tells them apart. A refused login answers at once; the timeout of psqlODBC's
  // libpq counts whole seconds of the clock, so it may end up to a second early.
  const auto earliest_timeout = std::max<Clock::duration>(
      std::chrono::seconds(login_timeout_seconds) - std::chrono::milliseconds(1250),
      std::chrono::milliseconds(500));
  const bool waited_out = login_timeout_seconds != 0 && took >= earliest_timeout;
  if (waited_out && !StartsWith(state, "28")) return {ReportOutcomeKind::kNoAnswer, state};
  return {ReportOutcomeKind::kConnectRefused, state};
}

ReportRun::ReportRun() {
  transaction_.SetUpODBC();
  transaction_.SetAccessModeReadOnly();
  transaction_.SetDriverCompletion(SQL_DRIVER_NOPROMPT);
  SetUpQuery(einstellungen_, transaction_, db::kEinstellungenSQL);
  SetUpQuery(konfiguration_, transaction_, db::kKonfigurationSQL);
}

ReportRun::~ReportRun() {
  if (worker_.joinable()) worker_.join();
  if (canceller_.joinable()) canceller_.join();
}

ReportOutcome ReportRun::Run(ReportRunInput input) {
  ReportOutcome outcome = Connect(input);
  if (outcome.kind != ReportOutcomeKind::kWritten) return outcome;
  return ReadAndWrite(input);
}

ReportOutcome ReportRun::Connect(ReportRunInput& input) {
  transaction_.SetDataSourceName(input.data_source);
  transaction_.SetUserID(input.user);
  transaction_.SetPassword(std::move(input.password));
  transaction_.SetLoginTimeout(input.login_timeout_seconds);

  if (!EnterPhase(Phase::kConnecting)) return {ReportOutcomeKind::kCancelled, ""};
  const Clock::time_point began = Clock::now();
  const bool connected = transaction_.Connect();
  const Clock::duration took = Clock::now() - began;
  if (!connected) {
    EnterPhase(Phase::kIdle);
    // A driver manager that did not load, or loaded without the calls that make a connection.
    if (!transaction_.HasDriver() || !transaction_.HasConnectionHandle()) {
      return {ReportOutcomeKind::kNoDriverManager, ""};
    }
    return ClassifyConnectFailure(transaction_.LastCall(), took, input.login_timeout_seconds);
  }
  // kWritten here only means "go on".
  return {ReportOutcomeKind::kWritten, ""};
}

ReportOutcome ReportRun::ReadAndWrite(const ReportRunInput& input) {
  if (!EnterPhase(Phase::kReading)) return {ReportOutcomeKind::kCancelled, ""};
  // What Open returns is judged while the lines are built: a missing table gives no lines, any
  // other failure makes the report incomplete.
  einstellungen_.Open();
  konfiguration_.Open();
  std::string report_text = input.report_name;
  report_text += '\n';
  if (!report::AppendReportText(report_text, einstellungen_, konfiguration_)) {
    // A cancelled read fails like any other; the close that cancelled it decides what follows.
    if (!EnterPhase(Phase::kIdle)) return {ReportOutcomeKind::kCancelled, ""};
    return {ReportOutcomeKind::kReadIncomplete, ReadFailureState(einstellungen_, konfiguration_)};
  }

  if (!EnterPhase(Phase::kWriting)) return {ReportOutcomeKind::kCancelled, ""};
  const bool written = report::WriteReportFileContent(input.desktop_path, report_text);
  EnterPhase(Phase::kIdle);
  return {written ? ReportOutcomeKind::kWritten : ReportOutcomeKind::kWriteFailed, ""};
}

bool ReportRun::EnterPhase(Phase phase) {
  std::lock_guard lock(mutex_);
  // Once the file is begun it is finished; before that, a cancel stops the run at the next step.
  if (cancelled_) {
    phase_ = Phase::kIdle;
    return false;
  }
  phase_ = phase;
  return true;
}

void ReportRun::Finish() {
  // The statements' handles must outlive a cancel still on its way.
  if (canceller_.joinable()) canceller_.join();
  einstellungen_.Close();
  konfiguration_.Close();
  transaction_.Disconnect();
}

void ReportRun::Start(ReportRunInput input) {
  done_.store(false, std::memory_order_relaxed);
  worker_ = std::thread([this, input = std::move(input)]() mutable {
    outcome_ = Run(std::move(input));
    done_.store(true, std::memory_order_release);
  });
}

ReportOutcome ReportRun::TakeOutcome() {
  if (worker_.joinable()) worker_.join();
  return std::move(outcome_);
}

void ReportRun::Cancel() {
  std::vector<SQLHSTMT> statements;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    if (phase_ != Phase::kReading) return;
    // The handles live until Finish or the end of the process: the window's thread calls
    // Finish only once the worker is done.
    statements = {einstellungen_.statement_handle(), konfiguration_.statement_handle()};
  }
  const std::shared_ptr<db::WODBCDriver> driver = transaction_.driver();
  if (!driver) return;
  canceller_ = std::thread([driver, statements] {
    for (SQLHSTMT statement : statements) db::CancelStatement(driver->api(), statement);
  });
}

bool ReportRun::IsWriting() const {
  std::lock_guard lock(mutex_);
  return phase_ == Phase::kWriting;
}

void ReportRun::Abandon(std::shared_ptr<ReportRun> run) {
  if (run->worker_.joinable()) run->worker_.detach();
  if (run->canceller_.joinable()) run->canceller_.detach();
  AbandonedRuns()->push_back(std::move(run));
  g_any_abandoned.store(true);
}

bool ReportRun::AnyAbandoned() { return g_any_abandoned.load(); }

}  // namespace quastor::app
