#pragma once

// Every ODBC call goes through CallOdbc: it checks that the driver manager has the entry point
// (a missing one is a failed call), records the function and its return code, and when the
// call did not simply succeed reads the diagnostic records from the call's own handle at once,
// before another call can replace them. What the driver said then goes to the diagnostics sink
// that the program installed, if any.

#include "odbc_driver.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quastor::db {

// One diagnostic record, as SQLError gives it.
struct OdbcDiagnostic {
  std::string sqlstate;  // five characters
  SQLINTEGER native_error = 0;
  std::string message;
};

// The last call an object made: the function (empty before the first call), its return code
// and, when it did not return SQL_SUCCESS, what the driver manager or the driver said.
struct OdbcCallRecord {
  std::string_view function;
  SQLRETURN return_code = SQL_SUCCESS;
  std::vector<OdbcDiagnostic> diagnostics;

  bool HasSqlState(std::string_view sqlstate) const;
};

// Where the program wants to hear about calls that failed or returned with information
// (never plain successes, never SQL_NO_DATA). The record holds no connect string and no
// password. One for the whole process, as every call on every thread reports to it: the
// program installs its log once at start-up; an empty function (the default) hears nothing.
using OdbcDiagnosticsSink = std::function<void(const OdbcCallRecord&)>;
// Installs `sink`; returns the one it replaces.
OdbcDiagnosticsSink SetOdbcDiagnosticsSink(OdbcDiagnosticsSink sink);

// A sink for the lifetime of this object (a test's listener); the one before is back after it.
class ScopedOdbcDiagnosticsSink {
 public:
  explicit ScopedOdbcDiagnosticsSink(OdbcDiagnosticsSink sink)
      : replaced_(SetOdbcDiagnosticsSink(std::move(sink))) {}
  ~ScopedOdbcDiagnosticsSink() { SetOdbcDiagnosticsSink(std::move(replaced_)); }
  ScopedOdbcDiagnosticsSink(const ScopedOdbcDiagnosticsSink&) = delete;
  ScopedOdbcDiagnosticsSink& operator=(const ScopedOdbcDiagnosticsSink&) = delete;

 private:
  OdbcDiagnosticsSink replaced_;
};

// A failure without an ODBC handle (loading the driver manager): recorded and told to the sink.
void RecordFailure(OdbcCallRecord& record, std::string_view function, std::string message);

namespace detail {

// Reads the diagnostics of a call that did not return SQL_SUCCESS (or notes the missing entry
// point), takes `hidden` out of every message, and tells the sink.
void FinishCall(const OdbcApi& api, OdbcCallRecord& record, OdbcHandleKind kind, SQLHANDLE handle,
                bool entry_missing, std::string_view hidden);
// Out of line, so that the successful call - one per value read - stays small enough to inline.
void ClearDiagnostics(OdbcCallRecord& record);

template <typename First, typename... Rest>
SQLHANDLE FirstOf(First first, Rest...) {
  return first;
}

template <auto Entry, typename... Args>
SQLRETURN Call(const OdbcApi& api, OdbcCallRecord& record, std::string_view hidden, Args... args) {
  constexpr OdbcEntryPoint kEntry = kOdbcEntryPoint<Entry>;
  const auto function = api.*Entry;
  const SQLRETURN rc = function != nullptr ? function(args...) : SQL_ERROR;
  record.function = kEntry.name;
  record.return_code = rc;
  if (rc == SQL_SUCCESS) [[likely]] {
    if (!record.diagnostics.empty()) [[unlikely]]
      ClearDiagnostics(record);
    return rc;
  }
  SQLHANDLE handle = SQL_NULL_HANDLE;
  if constexpr (kEntry.handle != OdbcHandleKind::kNone) handle = FirstOf(args...);
  FinishCall(api, record, kEntry.handle, handle, function == nullptr, hidden);
  return rc;
}

}  // namespace detail

// CallOdbc<&OdbcApi::Prepare>(api, record, statement, text, length): the call through the
// loaded table, recorded in `record`.
template <auto Entry, typename... Args>
SQLRETURN CallOdbc(const OdbcApi& api, OdbcCallRecord& record, Args... args) {
  return detail::Call<Entry>(api, record, {}, args...);
}

// The same for a call whose arguments carry a secret: any copy of `secret` that the driver puts
// into a message is masked before the message is kept or told.
template <auto Entry, typename... Args>
SQLRETURN CallOdbcHiding(std::string_view secret, const OdbcApi& api, OdbcCallRecord& record,
                         Args... args) {
  return detail::Call<Entry>(api, record, secret, args...);
}

}  // namespace quastor::db
