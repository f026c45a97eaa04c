#pragma once

#include "event.h"

#include <functional>

namespace quastor::ui {

// The record handed to the handlers of the three application events.
struct ApplicationEventData {
  bool stop = false;  // set by a start handler: no run event
  int exit_code = 0;  // the result of the application after the end event
};

// kSessionEnd: the user's session ends while the program runs (the Win32 back end: WM_ENDSESSION)
// and the process ends right after its handlers, without the end event. The Qt back end never
// raises it: on Linux the end of the session is a signal.
enum class ApplicationEvent { kStart, kRun, kEnd, kSessionEnd };

// The application object: start, run (only when not stopped), end, and the exit code. The
// object constructed last is the current application.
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

  // Raises start, run unless stopped, and end, with a fresh event record; returns the exit
  // code. The back end's start-up (ui/qt: RunApplication) calls this.
  int RunEvents();

  // Raises the session-end event; the back end ends the process afterwards.
  void RaiseSessionEnd();

  // The message loop: runs until Quit, returns its code. Returns at once when Quit has been
  // called before it started.
  int MessageLoop();

  // Ends the message loop with `exit_code` once control returns to it; returns at once. A
  // nested loop (a message box) runs to its end first.
  void Quit(int exit_code);

  static WApplication* Current();

 private:
  Event<ApplicationEventData&> events_[4];
  ApplicationEventData data_;
  bool loop_running_ = false;
  bool quit_posted_ = false;
  int quit_code_ = 0;
};

}  // namespace quastor::ui
