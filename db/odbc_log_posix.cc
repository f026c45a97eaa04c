#include "odbc_log.h"

#include <QLoggingCategory>
#include <QString>

namespace quastor::db {
namespace {

// Debug messages of a category are on by default; from info on, so this one stays silent
// until QT_LOGGING_RULES asks for it.
Q_LOGGING_CATEGORY(lcOdbc, "quastor.odbc", QtInfoMsg)

void Log(const OdbcCallRecord& call) {
  // The rules can change while the program runs; asking is cheap next to a failed call.
  if (!lcOdbc().isDebugEnabled()) return;
  // The driver's messages are in the locale's character set, as every text from it.
  for (const std::string& line : OdbcLogLines(call)) {
    qCDebug(lcOdbc).noquote() << QString::fromLocal8Bit(line);
  }
}

}  // namespace

void InstallOdbcLog() { SetOdbcDiagnosticsSink(Log); }

}  // namespace quastor::db
