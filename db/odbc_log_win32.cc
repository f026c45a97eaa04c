#include "odbc_log.h"

#include <windows.h>

namespace quastor::db {
namespace {

// A GUI program has no console: the lines go to the debug output, where DebugView or a
// debugger shows them and where, without a listener, they cost next to nothing. The prefix
// tells them apart from other programs' output there.
void Log(const OdbcCallRecord& call) {
  for (const std::string& line : OdbcLogLines(call)) {
    OutputDebugStringA(("quastor.odbc: " + line + "\n").c_str());
  }
}

}  // namespace

void InstallOdbcLog() { SetOdbcDiagnosticsSink(Log); }

}  // namespace quastor::db
