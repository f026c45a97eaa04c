/*
 * Completes the record of an ODBC call and passes it to one process-wide sink. A call that did not
 * return SQL_SUCCESS ends in FinishCall, which reads the diagnostics from the call's handle, masks
 * the secret in them and then tells the sink; RecordFailure goes straight to that last step. The
 * sink is read without a lock, so replacing it must not overlap with calls on other threads.
 */
#include "odbc_call.h"

#include <cstring>
#include <utility>

namespace quastor::db {
namespace {

// More records than this come only from a driver that repeats itself.
constexpr int kMaxDiagnostics = 8;
constexpr SQLSMALLINT kMessageSize = 1024;

OdbcDiagnosticsSink& Sink() {
  static OdbcDiagnosticsSink sink;
  return sink;
}

void Tell(const OdbcCallRecord& record) {
  if (const OdbcDiagnosticsSink& sink = Sink()) sink(record);
}

// SQLError of ODBC 2 takes the three handles and reports on the narrowest one given; each
// call hands out the next record of that handle.
void ReadDiagnostics(const OdbcApi& api, OdbcHandleKind kind, SQLHANDLE handle,
                     std::vector<OdbcDiagnostic>& out) {
  if (api.Error == nullptr || handle == SQL_NULL_HANDLE || kind == OdbcHandleKind::kNone) return;
  const SQLHENV environment = kind == OdbcHandleKind::kEnvironment ? handle : SQL_NULL_HENV;
  const SQLHDBC connection = kind == OdbcHandleKind::kConnection ? handle : SQL_NULL_HDBC;
  const SQLHSTMT statement = kind == OdbcHandleKind::kStatement ? handle : SQL_NULL_HSTMT;
  for (int i = 0; i < kMaxDiagnostics; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[kMessageSize] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = api.Error(environment, connection, statement, state, &native, message,
                                   kMessageSize, &length);
    // The end of the records and a failing SQLError both stop here; what was read so far is kept.
    if (!Succeeded(rc)) return;
    out.push_back({std::string(reinterpret_cast<const char*>(state),
                               strnlen(reinterpret_cast<const char*>(state), sizeof state - 1)),
                   native,
                   std::string(reinterpret_cast<const char*>(message),
                               strnlen(reinterpret_cast<const char*>(message), kMessageSize))});
  }
}

void Mask(std::string& text, std::string_view secret) {
  // An empty secret would match at every position and the loop below would never end.
  if (secret.empty()) return;
  // The search resumes behind the three asterisks, so a secret such as "*" does not find its own
  // mask again: "a*b" becomes "a***b" and the next search starts at index 4.
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
}

}  // namespace

bool OdbcCallRecord::HasSqlState(std::string_view sqlstate) const {
  for (const OdbcDiagnostic& diagnostic : diagnostics) {
    if (diagnostic.sqlstate == sqlstate) return true;
  }
  return false;
}

OdbcDiagnosticsSink SetOdbcDiagnosticsSink(OdbcDiagnosticsSink sink) {
  return std::exchange(Sink(), std::move(sink));
}

// Replaces earlier diagnostics with a single one that has no SQLSTATE. Nothing is masked here, so
// the message must not contain a secret.
void RecordFailure(OdbcCallRecord& record, std::string_view function, std::string message) {
  record.function = function;
  record.return_code = SQL_ERROR;
  record.diagnostics.assign(1, OdbcDiagnostic{{}, 0, std::move(message)});
  Tell(record);
}

namespace detail {

void ClearDiagnostics(OdbcCallRecord& record) { record.diagnostics.clear(); }

void FinishCall(const OdbcApi& api, OdbcCallRecord& record, OdbcHandleKind kind, SQLHANDLE handle,
                bool entry_missing, std::string_view hidden) {
  // Records are reused between calls: clearing first keeps an older message from surviving the
  // early return for SQL_NO_DATA.
  record.diagnostics.clear();
  // The end of the rows or of the data sources is no news and has no records.
  if (record.return_code == SQL_NO_DATA && !entry_missing) return;
  if (entry_missing) {
    record.diagnostics.push_back(
        {{}, 0, std::string(record.function) + " is missing in the ODBC driver manager"});
  } else {
    ReadDiagnostics(api, kind, handle, record.diagnostics);
  }
  for (OdbcDiagnostic& diagnostic : record.diagnostics) Mask(diagnostic.message, hidden);
  Tell(record);
}

}  // namespace detail
}  // namespace quastor::db
