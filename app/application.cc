#include "application.h"

#include "form1.h"

#include "build_settings.h"
#include "handover.h"
#include "report/file_replace.h"
#include "report_mail.h"
#include "report_run.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quastor::app {

namespace {

constexpr const char kUsage[] = "Aufruf: quastor [--help | --version]";

}  // namespace

int EndOfProcess(int exit_code) {
  if (!ReportRun::AnyAbandoned() && !MailHandoffLeftRunning()) return exit_code;
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

std::optional<int> AnswerCommandLine(int argc, const char* const* argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  const bool answerable = first == "--help" || first == "--version";
  if (!answerable || argc > 2) {
    const char* unexpected = answerable ? argv[2] : argv[1];
    std::fprintf(stderr, "quastor: unbekanntes Argument \"%s\" (%s)\n", unexpected, kUsage);
    return 2;
  }
  if (first == "--version") {
    std::printf("Quastor %s\n", build::kVersion);
  } else {
    // Plain ASCII, readable in every locale's terminal.
    std::printf(
        "%s\n"
        "Schreibt den Konfigurationsbericht einer Brimsel-Datenbank (BRMSKonf.dat) auf\n"
        "den Desktop; Benutzername und Passwort werden im Fenster abgefragt.\n",
        kUsage);
  }
  return 0;
}

ApplicationClass::ApplicationClass(const char* form_template) : form_template_(form_template) {
  AddHandler(ui::ApplicationEvent::kStart,
             [this](ui::ApplicationEventData& d) { return ApplicationClass_Start(d); });
  AddHandler(ui::ApplicationEvent::kRun,
             [this](ui::ApplicationEventData& d) { return ApplicationClass_Run(d); });
  AddHandler(ui::ApplicationEvent::kEnd,
             [this](ui::ApplicationEventData& d) { return ApplicationClass_End(d); });
  // The session takes the process with it: a report being written goes with it, the old one
  // stays.
  AddHandler(ui::ApplicationEvent::kSessionEnd, [](ui::ApplicationEventData&) {
    report::RemovePendingTemporaryFile();
    return true;
  });
}

ApplicationClass::~ApplicationClass() = default;

bool ApplicationClass::ApplicationClass_Start(ui::ApplicationEventData& data) {
  // A Brimsel data source of the 32-bit ODBC world: the 32-bit program works in this one's place.
  if (const std::optional<int> exit_code = HandOverTo32BitProgramWhereNeeded()) {
    data.stop = true;
    data.exit_code = *exit_code;
    return true;
  }
  // The form is the application's before its window is made: a close during the creation (no
  // data source, no desktop) ends the application as a later one does.
  main_form_ = std::make_unique<Form1>(this);
  if (!main_form_->Create(form_template_)) {
    main_form_.reset();
    data.stop = true;
    data.exit_code = -1;
  }
  return true;
}

bool ApplicationClass::ApplicationClass_Run(ui::ApplicationEventData& data) {
  data.exit_code = MessageLoop();
  return true;
}

bool ApplicationClass::ApplicationClass_End(ui::ApplicationEventData&) {
  main_form_.reset();
  return true;
}

}  // namespace quastor::app
