// The program's entry point on Linux: the class library's Qt back end runs the application.
#include "application.h"
#include "db/odbc_log.h"
#include "form1_template.h"
#include "os/text.h"
#include "ui/qt/qt_platform.h"

#include <clocale>
#include <optional>

namespace {
// The one application object, constructed before main runs.
quastor::app::ApplicationClass application;
}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  quastor::os::DecideCodePage();
  quastor::db::InstallOdbcLog();
  if (const std::optional<int> answered = quastor::app::AnswerCommandLine(argc, argv)) {
    return *answered;
  }
  return quastor::app::EndOfProcess(quastor::ui::qt::RunApplication(
      application, quastor::app::ProgramDialogTemplates(), argc > 0 ? argv[0] : nullptr));
}
