#include "application.h"
#include "db/text.h"
#include "odbc_log.h"

#include <clocale>
#include <optional>

namespace {
// The one application object, constructed before main runs.
quastor::app::ApplicationClass application;
}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  quastor::db::DecideCodePage();
  quastor::app::InstallOdbcLog();
  if (const std::optional<int> answered = quastor::app::AnswerCommandLine(argc, argv)) {
    return *answered;
  }
  return application.Run(argc > 0 ? argv[0] : nullptr);
}
