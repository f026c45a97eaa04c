#pragma once

namespace quastor::db {

// Lets administrators see what the ODBC driver manager and the driver said when a call failed
// or returned with information: one line per diagnostic record in the logging category
// "quastor.odbc" at debug level. Off by default; QT_LOGGING_RULES="quastor.odbc.debug=true"
// switches it on. Never a connect string or a password: only the function, its return code and
// the driver's SQLSTATE, native error and message. Installed once at start-up.
void InstallOdbcLog();

}  // namespace quastor::db
