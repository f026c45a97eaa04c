#pragma once

#include "event.h"
#include "platform.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace quastor::ui {

class WControl;

// A top-level dialog window created from a template, which does not block other windows.
class WModelessDialog {
 public:
  WModelessDialog();
  WModelessDialog(const WModelessDialog&) = delete;
  WModelessDialog& operator=(const WModelessDialog&) = delete;
  // Lets the window go without raising events: a form that wants its destroy handler called
  // destroys its window in its own destructor.
  virtual ~WModelessDialog();

  // Raised inside Create once the window and its items exist; on the close message; while the
  // window is being destroyed.
  Event<> CreateEvent;
  Event<> CloseEvent;
  Event<> DestroyEvent;

  // Creates the window from the named template of the program's resources, then raises the
  // create event. False when the template is missing or the window cannot be created.
  bool Create(std::string_view template_name);
  // The window exists from its creation until it is destroyed.
  bool HasWindow() const { return window_ != nullptr; }
  // Posts the close: the close handlers run once the current handler has returned. False when
  // there is no window.
  bool RequestClose();
  // Destroys the window if it still is one; the destroy handlers run during this. True when
  // the window was destroyed.
  bool DestroyWindow();

  // Moves the window to the centre of the work area, kept inside it; not when minimised or
  // maximised.
  void CentreOnWorkArea();
  // The controls' windows in this order, which is the tab order; false when one of them has no
  // window or the order cannot be applied.
  bool SetTabOrder(std::initializer_list<const WControl*> controls);
  void SetIcon(int resource_id);
  void SetFont(const WFont& font);
  void SetName(const std::string& name);
  // Shows the window and centres it again: some window systems know the frame only now.
  void Show();
  bool IsVisible() const;
  bool IsEnabled() const;

  // The system's handle of the window (DialogWindow::NativeHandle); 0 without a window.
  std::uintptr_t NativeWindowHandle() const {
    return window_ != nullptr ? window_->NativeHandle() : 0;
  }

  // The back end's window, for the back end and its tests; null without a window.
  DialogWindow* window() const { return window_.get(); }

 private:
  void ProcessCloseMessage();

  std::unique_ptr<DialogWindow> window_;
};

}  // namespace quastor::ui
