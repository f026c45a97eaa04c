#pragma once

#include "ui/application.h"

#include <memory>
#include <optional>

namespace quastor::app {

class Form1;

// The program's application class.
class ApplicationClass : public ui::WApplication {
 public:
  // The form's template is the login form's; a test names a missing one to see the start fail.
  explicit ApplicationClass(const char* form_template = "ID_Form1");
  ~ApplicationClass() override;

  bool ApplicationClass_Start(ui::ApplicationEventData& data);
  bool ApplicationClass_Run(ui::ApplicationEventData& data);
  bool ApplicationClass_End(ui::ApplicationEventData& data);

  // The main form, made by the start event and destroyed by the end event; null outside them
  // and when the form cannot be created.
  Form1* main_form() const { return main_form_.get(); }

 private:
  const char* form_template_;
  std::unique_ptr<Form1> main_form_;
};

// The command line: the program takes no arguments, but answers --help and --version on
// standard output (exit code 0) and refuses anything else with one line on standard error
// (exit code 2), all without a display. Nullopt when there is nothing to answer and the program
// is to run.
// The process's end with the application's exit code. Returns it for main to return, unless a
// report run was left going at the close (a connect the driver cannot cancel), or a hand-off to
// the mail program (a mail client's dialog still open): then the process ends here, the other
// threads with it, without the static destructors that would pull the driver manager or the
// mail client's library from under them.
int EndOfProcess(int exit_code);

std::optional<int> AnswerCommandLine(int argc, const char* const* argv);

}  // namespace quastor::app
