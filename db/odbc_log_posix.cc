#include "odbc_log.h"

#include "odbc_call.h"

#include <QLoggingCategory>
#include <QString>

namespace quastor::db {
namespace {

// Debug messages of a category are on by default; from info on, so this one stays silent
// until QT_LOGGING_RULES asks for it.
Q_LOGGING_CATEGORY(lcOdbc, "quastor.odbc", QtInfoMsg)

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

void Log(const OdbcCallRecord& call) {
  // The rules can change while the program runs; asking is cheap next to a failed call.
  if (!lcOdbc().isDebugEnabled()) return;
  const QString head = QStringLiteral("%1: %2 (%3)")
                           .arg(QString::fromLatin1(call.function.data(), call.function.size()),
                                QString::fromLatin1(ReturnCodeName(call.return_code)))
                           .arg(call.return_code);
  if (call.diagnostics.empty()) {
    qCDebug(lcOdbc).noquote() << head;
    return;
  }
  for (const OdbcDiagnostic& diagnostic : call.diagnostics) {
    // The driver's messages are in the locale's character set, as every text from it.
    qCDebug(lcOdbc).noquote() << head
                              << QStringLiteral("[%1] native %2:")
                                     .arg(QString::fromLatin1(diagnostic.sqlstate))
                                     .arg(diagnostic.native_error)
                              << QString::fromLocal8Bit(diagnostic.message);
  }
}

}  // namespace

void InstallOdbcLog() { SetOdbcDiagnosticsSink(Log); }

}  // namespace quastor::db
