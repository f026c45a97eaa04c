// The program's entry point on Windows, a GUI program (no console): the class library's Win32
// back end runs the application. The program takes no arguments (those given are handed on to
// the 32-bit program where it takes over), and the dialog's own style decides how it is shown.
#include "application.h"
#include "db/odbc_log.h"
#include "os/dll_search.h"
#include "os/text.h"
#include "ui/win32/run_application.h"

namespace {
// The one application object, constructed before main runs.
quastor::app::ApplicationClass application;
}  // namespace

int main() {
  // Before anything loads a DLL by name.
  quastor::os::HardenDllSearch();
  quastor::os::DecideCodePage();
  quastor::db::InstallOdbcLog();
  return quastor::app::EndOfProcess(quastor::ui::win32::RunApplication(application));
}
