#pragma once

#include "odbc_call.h"

#include <string>
#include <vector>

namespace quastor::db {

// Lets administrators see what the ODBC driver manager and the driver said when a call failed
// or returned with information. Never a connect string or a password: only the function, its
// return code and the driver's SQLSTATE, native error and message. Installed once at start-up.
//   Linux: the logging category "quastor.odbc" at debug level, off by default;
//          QT_LOGGING_RULES="quastor.odbc.debug=true" switches it on.
//   Windows: OutputDebugString, which only a debugger or a debug-output viewer hears.
void InstallOdbcLog();

// The log's lines for one call: one per diagnostic record, or the call alone when it has none,
// e.g. "SQLDriverConnect: SQL_ERROR (-1) [08001] native 101: <the driver's message>". The
// message keeps the driver's bytes (the locale's or the ANSI code page's). None for a call
// that only says a value was truncated (SQL_SUCCESS_WITH_INFO with nothing but 01004).
std::vector<std::string> OdbcLogLines(const OdbcCallRecord& call);

}  // namespace quastor::db
