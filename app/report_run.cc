#include "report_run.h"

#include "db/statements.h"
#include "os/encoded_text.h"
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

// At most `bytes` bytes of UTF-8 text, not cutting a character.
std::string Utf8Prefix(const std::string& text, std::size_t bytes) {
  std::size_t end = std::min(bytes, text.size());
  while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return text.substr(0, end);
}

bool IsTimeoutState(std::string_view sqlstate) {
  return sqlstate == "HYT00" || sqlstate == "HYT01" || sqlstate == "S1T00";
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string LowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [text](std::string_view part) { return Contains(text, part); });
}

// MariaDB's and MySQL's connectors put their name before the message; their native errors are
// the server's and client library's own numbers.
bool IsMariaDbDiagnostic(const db::OdbcDiagnostic& diagnostic) {
  return ContainsAny(diagnostic.message, {"[ma-", "MariaDB", "MySQL", "[mysql"});
}

bool HasMariaDbError(const db::OdbcCallRecord& call, std::initializer_list<int> errors) {
  return std::any_of(call.diagnostics.begin(), call.diagnostics.end(),
                     [errors](const db::OdbcDiagnostic& diagnostic) {
                       return IsMariaDbDiagnostic(diagnostic) &&
                              std::find(errors.begin(), errors.end(), diagnostic.native_error) !=
                                  errors.end();
                     });
}

bool AnyStateStartsWith(const db::OdbcCallRecord& call,
                        std::initializer_list<std::string_view> prefixes) {
  return std::any_of(call.diagnostics.begin(), call.diagnostics.end(),
                     [prefixes](const db::OdbcDiagnostic& diagnostic) {
                       return std::any_of(prefixes.begin(), prefixes.end(),
                                          [&](std::string_view prefix) {
                                            return StartsWith(diagnostic.sqlstate, prefix);
                                          });
                     });
}

// psqlODBC answers every failed connect with 08001; only libpq's text tells the causes apart,
// in English or in the locale's language (libpq's and the C library's translations; the server
// writes its part in its own lc_messages, but keeps the severity "FATAL" in German too).
enum class PostgresConnectCause { kUnknown, kLoginRefused, kUnreachable, kDatabaseMissing };

PostgresConnectCause PostgresCauseOf(const db::OdbcCallRecord& call) {
  for (const db::OdbcDiagnostic& diagnostic : call.diagnostics) {
    const std::string text = LowerAscii(diagnostic.message);
    if (Contains(text, "fatal:")) {
      // The server was reached and answered.
      if ((Contains(text, "database") && Contains(text, "does not exist")) ||
          (Contains(text, "datenbank") && Contains(text, "existiert nicht"))) {
        return PostgresConnectCause::kDatabaseMissing;
      }
      return PostgresConnectCause::kLoginRefused;
    }
    if (ContainsAny(text, {"connection to server", "could not connect to server",
                           "could not translate host name", "verbindung zum server",
                           "konnte nicht mit dem server verbinden", "konnte hostnamen"})) {
      return PostgresConnectCause::kUnreachable;
    }
  }
  return PostgresConnectCause::kUnknown;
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

void SetUpQuery(db::WQuery& query, db::WODBCTransaction& transaction, const char* sql) {
  query.Bind(transaction);
  query.SetPrepare(true);
  query.SetCursorType(SQL_CURSOR_STATIC);
  query.SetSQL(sql);
}

// The runs whose worker did not end in time. Never freed: the process ends without them.
std::vector<std::unique_ptr<ReportRun>>* AbandonedRuns() {
  static auto* runs = new std::vector<std::unique_ptr<ReportRun>>();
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

  // MariaDB's own numbers: access denied (to the server, to the database), a server it cannot
  // reach (socket, TCP, unknown host), an unknown database.
  if (HasMariaDbError(call, {1045, 1044, 1698})) return {ReportOutcomeKind::kConnectRefused, state};
  if (HasMariaDbError(call, {2002, 2003, 2005})) {
    return {ReportOutcomeKind::kServerUnreachable, state};
  }
  if (HasMariaDbError(call, {1049})) return {ReportOutcomeKind::kDatabaseMissing, state};
  // The standard's classes: a refused authorisation, an unknown catalog.
  if (AnyStateStartsWith(call, {"28"})) return {ReportOutcomeKind::kConnectRefused, state};
  if (AnyStateStartsWith(call, {"3D"})) return {ReportOutcomeKind::kDatabaseMissing, state};
  switch (PostgresCauseOf(call)) {
    case PostgresConnectCause::kUnreachable:
      return {ReportOutcomeKind::kServerUnreachable, state};
    case PostgresConnectCause::kDatabaseMissing:
      return {ReportOutcomeKind::kDatabaseMissing, state};
    case PostgresConnectCause::kLoginRefused:
    case PostgresConnectCause::kUnknown:
      break;
  }
  // What may be a refused login keeps the message that asks for the password again.
  return {ReportOutcomeKind::kConnectRefused, state};
}

ReportOutcome ClassifyReadFailure(const db::OdbcCallRecord& call, const std::string& table) {
  const std::string state = MainSqlState(call);
  // No right to read: the standard's 42501, MariaDB's "SELECT command denied" (1142).
  if (AnyStateStartsWith(call, {"42501"}) || HasMariaDbError(call, {1142})) {
    return {ReportOutcomeKind::kReadDenied, state, table};
  }
  // The connection gone: lost on the way (08S01, 08003, 08006), or the server ended the
  // session (PostgreSQL's 57P0x: terminated, shut down); MariaDB's "server has gone away"
  // and "lost connection".
  if (AnyStateStartsWith(call, {"08S01", "08003", "08006", "08007", "57P0"}) ||
      HasMariaDbError(call, {2006, 2013})) {
    return {ReportOutcomeKind::kConnectionLost, state, table};
  }
  // The server ended the statement: a statement timeout or a cancel (57014), a query timeout;
  // MariaDB's interrupted query and its statement time limits.
  if (AnyStateStartsWith(call, {"57014", "HYT00", "HYT01"}) ||
      HasMariaDbError(call, {1317, 1969, 3024})) {
    return {ReportOutcomeKind::kStatementEnded, state, table};
  }
  return {ReportOutcomeKind::kReadIncomplete, state, table};
}

std::string DescribeFailedCall(const std::string& what, const db::OdbcCallRecord& call) {
  // A driver that repeats itself must not fill the box: enough for support, no more.
  constexpr std::size_t kMaxRecords = 8;
  constexpr std::size_t kMaxMessage = 1500;
  std::string details = what;
  if (!call.function.empty()) {
    details += " (";
    details += call.function;
    details += ')';
  }
  details += ':';
  std::size_t shown = 0;
  for (const db::OdbcDiagnostic& diagnostic : call.diagnostics) {
    if (shown++ == kMaxRecords) {
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "…" + std::string&&.
      details += "\n(";
      details += std::to_string(call.diagnostics.size() - kMaxRecords);
      details += " weitere)";
      break;
    }
    std::string message = os::AnsiToUtf8ForShowing(os::AnsiText(diagnostic.message)).bytes();
    if (message.size() > kMaxMessage) message = Utf8Prefix(message, kMaxMessage) + " …";
    details += "\n";
    if (!diagnostic.sqlstate.empty()) details += "[" + diagnostic.sqlstate + "] ";
    details += "(" + std::to_string(diagnostic.native_error) + ") " + message;
  }
  if (call.diagnostics.empty()) details += "\n(keine Meldung des Treibers)";
  return details;
}

ReportRun::ReportRun(std::string driver_manager_library)
    : transaction_(std::move(driver_manager_library)) {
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
    ReportOutcome outcome =
        !transaction_.HasDriver() || !transaction_.HasConnectionHandle()
            ? ReportOutcome{ReportOutcomeKind::kNoDriverManager, ""}
            : ClassifyConnectFailure(transaction_.LastCall(), took, input.login_timeout_seconds);
    outcome.details =
        DescribeFailedCall("Verbindung mit der Datenquelle '" +
                               os::AnsiToUtf8ForShowing(input.data_source).bytes() + "'",
                           transaction_.LastCall());
    return outcome;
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
  std::string report_text = input.report_name.bytes();
  report_text += '\n';
  // The lines are the driver's bytes in the ANSI code page, as the name is.
  if (!report::AppendReportText(report_text, einstellungen_, konfiguration_)) {
    // A cancelled read fails like any other; the close that cancelled it decides what follows.
    if (!EnterPhase(Phase::kIdle)) return {ReportOutcomeKind::kCancelled, ""};
    return ReadFailure();
  }

  if (!EnterPhase(Phase::kWriting)) return {ReportOutcomeKind::kCancelled, ""};
  const report::WriteResult written =
      report::WriteReportFileContent(input.desktop_path, os::AnsiText(std::move(report_text)));
  EnterPhase(Phase::kIdle);
  if (written) return {ReportOutcomeKind::kWritten, ""};
  ReportOutcome outcome{ReportOutcomeKind::kWriteFailed, ""};
  outcome.write_fault = written.fault;
  outcome.details = "Schreiben der Datei '" +
                    os::PathForShowing(input.desktop_path, report::kReportFileName).bytes() +
                    "':\n" +
                    (written.system_message.empty() ? std::string("(keine Meldung des Systems)")
                                                    : written.system_message);
  return outcome;
}

ReportOutcome ReportRun::ReadFailure() const {
  const struct {
    const db::WQuery& query;
    const char* table;
  } reads[] = {{einstellungen_, "Einstellungen"}, {konfiguration_, "Konfiguration"}};
  // Both queries are opened before either is fetched, so a query that did not open failed
  // first; the other one's fetch may only have found the connection already gone.
  for (const bool open_failures : {true, false}) {
    for (const auto& read : reads) {
      // A missing table is no failure: the report is written without it.
      const bool failed = open_failures
                              ? !read.query.IsOpen() && !read.query.OpenFailedForMissingTable()
                              : read.query.IsOpen() && read.query.ReadFailed();
      if (!failed) continue;
      const db::OdbcCallRecord& call = read.query.LastCall();
      ReportOutcome outcome = ClassifyReadFailure(call, read.table);
      outcome.details =
          DescribeFailedCall(std::string("Lesen der Tabelle DBA.") + read.table, call);
      return outcome;
    }
  }
  return {ReportOutcomeKind::kReadIncomplete, ""};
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

bool ReportRun::IsConnecting() const {
  std::lock_guard lock(mutex_);
  return phase_ == Phase::kConnecting;
}

void ReportRun::Abandon(std::unique_ptr<ReportRun> run) {
  if (run->worker_.joinable()) run->worker_.detach();
  if (run->canceller_.joinable()) run->canceller_.detach();
  AbandonedRuns()->push_back(std::move(run));
  g_any_abandoned.store(true);
}

bool ReportRun::AnyAbandoned() { return g_any_abandoned.load(); }

}  // namespace quastor::app
