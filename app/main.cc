#include "application.h"
#include "db/text.h"
#include "odbc_log.h"

#include <clocale>

namespace {
// The one application object, constructed before main runs.
quastor::app::ApplicationClass application;
}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  quastor::db::DecideCodePage();
  quastor::app::InstallOdbcLog();
  return application.Run(argc, argv);
}
