#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QApplication;
class QEventLoop;

namespace quastor::app {

class Form1;

// The record handed to the handlers of the three application events.
struct ApplicationEventData {
  bool stop = false;  // set by a start handler: no run event
  int exit_code = 0;  // the result of the application after the end event
};

enum class ApplicationEvent { kStart, kRun, kEnd };

// The frame around Qt's application object: start, run (only when not stopped), end, and the
// exit code. One instance is the current application.
class WApplication {
 public:
  using Handler = std::function<bool(ApplicationEventData&)>;

  WApplication();
  WApplication(const WApplication&) = delete;
  WApplication& operator=(const WApplication&) = delete;
  virtual ~WApplication();

  // For one event the handler added last is called first; calling stops at the first that
  // returns true.
  void AddHandler(ApplicationEvent event, Handler handler);

  // Creates the Qt application (one clear line on standard error and exit code -1 when no
  // display can be opened), raises start, run unless stopped, and end; returns the exit code.
  // Qt gets the program's name and no further argument, so none of its own options apply.
  int Run(const char* program_name);
  // The three events on an existing Qt application object (what Run does after creating it).
  int RunEvents();

  // The message loop: runs until Quit, returns its code. Returns at once when Quit has been
  // called before it started.
  int MessageLoop();

  // Ends the message loop with `exit_code` once control returns to it; returns at once. A
  // nested loop (a message box) runs to its end first.
  void Quit(int exit_code);

  static WApplication* Current();

 private:
  void Raise(ApplicationEvent event);

  std::vector<Handler> handlers_[3];
  ApplicationEventData data_;
  QEventLoop* main_loop_ = nullptr;
  bool quit_posted_ = false;
  int quit_code_ = 0;
};

// The program's application class.
class ApplicationClass : public WApplication {
 public:
  // The form's template is the login form's; a test names a missing one to see the start fail.
  explicit ApplicationClass(const char* form_template = "ID_Form1");

  bool ApplicationClass_Start(ApplicationEventData& data);
  bool ApplicationClass_Run(ApplicationEventData& data);
  bool ApplicationClass_End(ApplicationEventData& data);

 private:
  const char* form_template_;
};

// The command line: the program takes no arguments, but answers --help and --version on
// standard output (exit code 0) and refuses anything else with one line on standard error
// (exit code 2), all without a display. Nullopt when there is nothing to answer and the program
// is to run.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);

// The main form; null before start, after the end, and when the form cannot be created.
extern Form1* main_form;

// Creates the form's window from the named template (the login form's, "ID_Form1", unless a
// test asks for another); the new form, or null when it cannot be created.
Form1* CreateMainForm(const char* template_name = "ID_Form1");
void DestroyMainForm();

}  // namespace quastor::app
