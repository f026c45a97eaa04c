#include "application.h"
#include "db/text.h"

#include <clocale>

namespace {
// The one application object, constructed before main runs.
quastor::app::ApplicationClass application;
}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  quastor::db::DecideCodePage();
  return application.Run(argc, argv);
}
