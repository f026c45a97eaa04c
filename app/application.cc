#include "application.h"

#include "form1.h"

#include <QApplication>
#include <QEventLoop>

#include "build_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace quastor::app {

Form1* main_form = nullptr;

namespace {

WApplication* current_application = nullptr;

// Qt aborts when it cannot open a display; turn that into one clear line and exit code -1.
// Its warnings on the way there are swallowed so that the line stands alone.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtFatalMsg) {
    static const char kLine[] =
        "quastor: Es kann keine Verbindung zur grafischen Oberfläche (Display) hergestellt "
        "werden.\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(255);
  }
}

constexpr const char kUsage[] = "Aufruf: quastor [--help | --version]";

}  // namespace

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

WApplication::WApplication() { current_application = this; }

WApplication::~WApplication() {
  if (current_application == this) current_application = nullptr;
}

WApplication* WApplication::Current() { return current_application; }

void WApplication::AddHandler(ApplicationEvent event, Handler handler) {
  handlers_[static_cast<int>(event)].push_back(std::move(handler));
}

void WApplication::Raise(ApplicationEvent event) {
  auto& handlers = handlers_[static_cast<int>(event)];
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
    if ((*it)(data_)) break;
  }
}

int WApplication::Run(const char* program_name) {
  // Qt would take -style, -stylesheet, -platform, -reverse and more from the command line.
  std::string name = program_name != nullptr ? program_name : "quastor";
  char* qt_argv[] = {name.data(), nullptr};
  int qt_argc = 1;
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  QApplication qt_application(qt_argc, qt_argv);
  qInstallMessageHandler(previous);
  return RunEvents();
}

int WApplication::RunEvents() {
  // Only the main form's close ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  data_ = ApplicationEventData{};
  quit_posted_ = false;
  Raise(ApplicationEvent::kStart);
  if (!data_.stop) Raise(ApplicationEvent::kRun);
  Raise(ApplicationEvent::kEnd);
  return data_.exit_code;
}

int WApplication::MessageLoop() {
  if (quit_posted_) return quit_code_;
  QEventLoop loop;
  main_loop_ = &loop;
  const int code = loop.exec();
  main_loop_ = nullptr;
  return code;
}

void WApplication::Quit(int exit_code) {
  quit_posted_ = true;
  quit_code_ = exit_code;
  if (main_loop_ != nullptr) main_loop_->exit(exit_code);
}

ApplicationClass::ApplicationClass(const char* form_template) : form_template_(form_template) {
  AddHandler(ApplicationEvent::kStart,
             [this](ApplicationEventData& d) { return ApplicationClass_Start(d); });
  AddHandler(ApplicationEvent::kRun,
             [this](ApplicationEventData& d) { return ApplicationClass_Run(d); });
  AddHandler(ApplicationEvent::kEnd,
             [this](ApplicationEventData& d) { return ApplicationClass_End(d); });
}

bool ApplicationClass::ApplicationClass_Start(ApplicationEventData& data) {
  CreateMainForm(form_template_);
  if (main_form == nullptr) {
    data.stop = true;
    data.exit_code = -1;
  }
  return true;
}

bool ApplicationClass::ApplicationClass_Run(ApplicationEventData& data) {
  data.exit_code = MessageLoop();
  return true;
}

bool ApplicationClass::ApplicationClass_End(ApplicationEventData&) {
  DestroyMainForm();
  main_form = nullptr;
  return true;
}

Form1* CreateMainForm(const char* template_name) {
  main_form = new Form1();
  if (!main_form->CreateFromTemplate(template_name)) {
    delete main_form;
    main_form = nullptr;
  }
  return main_form;
}

void DestroyMainForm() {
  delete main_form;
  main_form = nullptr;
}

}  // namespace quastor::app
