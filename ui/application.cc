/*
 * Runs an application as start, run and end events sharing one record, whose exit code any handler
 * may set. The quit state lives beside it, so a Quit counts both before and during the message
 * loop.
 */
#include "application.h"

#include "platform.h"

namespace quastor::ui {
namespace {

WApplication* current_application = nullptr;

}  // namespace

WApplication::WApplication() { current_application = this; }

WApplication::~WApplication() {
  // A newer object may have taken the pointer over; destroying an older one must not clear it.
  if (current_application == this) current_application = nullptr;
}

WApplication* WApplication::Current() { return current_application; }

void WApplication::AddHandler(ApplicationEvent event, Handler handler) {
  events_[static_cast<int>(event)].Add(std::move(handler));
}

int WApplication::RunEvents() {
  data_ = ApplicationEventData{};
  quit_posted_ = false;
  events_[static_cast<int>(ApplicationEvent::kStart)].Raise(data_);
  // A stop skips the run event only: end handlers are still called and may change the exit code.
  if (!data_.stop) events_[static_cast<int>(ApplicationEvent::kRun)].Raise(data_);
  events_[static_cast<int>(ApplicationEvent::kEnd)].Raise(data_);
  return data_.exit_code;
}

void WApplication::RaiseSessionEnd() {
  events_[static_cast<int>(ApplicationEvent::kSessionEnd)].Raise(data_);
}

int WApplication::MessageLoop() {
  // A Quit before the loop runs finds loop_running_ false and only stores its code; this line
  // delivers it.
  if (quit_posted_) return quit_code_;
  Platform* platform = CurrentPlatform();
  // No loop to run: as if fetching had failed.
  if (platform == nullptr) return 0;
  loop_running_ = true;
  const int code = platform->RunMessageLoop();
  loop_running_ = false;
  return code;
}

void WApplication::Quit(int exit_code) {
  quit_posted_ = true;
  quit_code_ = exit_code;
  if (loop_running_) {
    if (Platform* platform = CurrentPlatform()) platform->EndMessageLoop(exit_code);
  }
}

}  // namespace quastor::ui
