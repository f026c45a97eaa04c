#include "odbc_log.h"

namespace quastor::db {
namespace {

const char* ReturnCodeName(SQLRETURN rc) {
  switch (rc) {
    case SQL_SUCCESS_WITH_INFO:
      return "SQL_SUCCESS_WITH_INFO";
    case SQL_ERROR:
      return "SQL_ERROR";
    case SQL_INVALID_HANDLE:
      return "SQL_INVALID_HANDLE";
    case SQL_NEED_DATA:
      return "SQL_NEED_DATA";
    case SQL_STILL_EXECUTING:
      return "SQL_STILL_EXECUTING";
    default:
      return "";
  }
}

// 01004 (string data, right truncated) with SQL_SUCCESS_WITH_INFO is how SQLGetData hands over
// a long value piece by piece: the normal read, not news for the log.
bool OnlyTruncationInfo(const OdbcCallRecord& call) {
  if (call.return_code != SQL_SUCCESS_WITH_INFO || call.diagnostics.empty()) return false;
  for (const OdbcDiagnostic& diagnostic : call.diagnostics) {
    if (diagnostic.sqlstate != "01004") return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> OdbcLogLines(const OdbcCallRecord& call) {
  if (OnlyTruncationInfo(call)) return {};
  const std::string head = std::string(call.function) + ": " + ReturnCodeName(call.return_code) +
                           " (" + std::to_string(call.return_code) + ")";
  if (call.diagnostics.empty()) return {head};
  std::vector<std::string> lines;
  for (const OdbcDiagnostic& diagnostic : call.diagnostics) {
    lines.push_back(head + " [" + diagnostic.sqlstate + "] native " +
                    std::to_string(diagnostic.native_error) + ": " + diagnostic.message);
  }
  return lines;
}

}  // namespace quastor::db
