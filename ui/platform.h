#pragma once

// What each platform's back end provides to the class library (ui/qt/, ui/win32/). The logic
// that is the same everywhere (the order of events, the owner rule of the message box, the
// centring, the texts of the boxes) lives in ui/ and calls only this.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quastor::ui {

// A rectangle in screen pixels.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A font as the program names it: "8.MS Sans Serif" is {"MS Sans Serif", 8, false}.
struct WFont {
  std::string face;
  int points = 8;
  bool bold = false;
};

// What a control tells its W object: its text changed (an edit, however it changed), or it was
// pressed (a button: a click, Space, or Enter as the default button).
enum class ControlNotification { kChange, kClick };

// The window of one dialog item. Operations that do not apply to the item's kind do nothing.
class ControlWindow {
 public:
  virtual ~ControlWindow() = default;  // lets go of the item; its window goes with the dialog's

  virtual void SetName(const std::string& name) = 0;
  virtual void SetFont(const WFont& font) = 0;
  virtual void Enable(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetFocus() = 0;

  // Static text: resized to the extent of its text in its font, keeping its position.
  virtual void FitToText() = 0;

  // Edit: the whole text as wide characters, NULs included; its length (0 exactly when
  // empty); the text replaced (UTF-8; a change notification follows); the password character;
  // the selection cleared.
  virtual std::wstring WideText() const = 0;
  virtual std::size_t TextLength() const = 0;
  virtual void SetText(const std::string& utf8) = 0;
  virtual void SetPasswordChar(char character) = 0;
  virtual void Deselect() = 0;

  // Button: the dialog's default button; the pushed look on or off.
  virtual void MakeDefault() = 0;
  virtual void SetPushedLook(bool pushed) = 0;
};

// A modeless dialog's window, created from a template with all its items. Destroying the
// object destroys the window.
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;

  // Takes over a dialog item; null when there is no such item. `notify` is called for its
  // notifications as long as the returned object lives.
  virtual std::unique_ptr<ControlWindow> AttachItem(
      int item_id, std::function<void(ControlNotification)> notify) = 0;

  // The whole window (frame included), in screen pixels.
  virtual Rect FrameRect() const = 0;
  virtual bool IsMinimizedOrMaximized() const = 0;
  // Moves the window's top left corner, frame included; never resizes.
  virtual void Move(int left, int top) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsEnabled() const = 0;

  // Posts the close message to the window and returns at once (the close callback given at
  // creation runs later, from the message loop).
  virtual void PostCloseMessage() = 0;
  // One change of the order of the child windows, each after the one before: the tab order.
  // False when it cannot be applied; the order then stays as it was.
  virtual bool SetTabOrder(std::span<ControlWindow* const> controls) = 0;

  virtual void SetFont(const WFont& font) = 0;
  virtual void SetName(const std::string& name) = 0;
  // Large and small icon from the program's icon resource of that number.
  virtual void SetIcon(int resource_id) = 0;
  // The system's handle of the window, for a system call that wants it as its parent (the
  // HWND on Windows, the X11 or Wayland id that Qt knows on Linux).
  virtual std::uintptr_t NativeHandle() const = 0;
};

// The previously active window and focus, restored after a message box.
class SavedFocus {
 public:
  virtual ~SavedFocus() = default;
  virtual void Restore() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Creates the window of the program's dialog template of that name. Once the window and its
  // items exist, and before it is shown, `created` receives it (on Windows inside the system's
  // creation, WM_INITDIALOG) and may show it, or close and destroy it. False when the template
  // is missing or the system refuses the window; then `created` is never called.
  // `close_message` runs whenever the window processes a close message (the program's posted
  // one, the title bar's close button, the system menu, Alt+F4), never inside the caller.
  virtual bool CreateDialogWindow(std::string_view template_name,
                                  std::function<void(std::unique_ptr<DialogWindow>)> created,
                                  std::function<void()> close_message) = 0;

  // The work area of the desktop (the screen without task bars), else the whole screen;
  // nullopt when there is no screen.
  virtual std::optional<Rect> WorkArea() const = 0;

  // Runs the thread's message loop, with the dialog keyboard handling of the modeless dialogs,
  // until EndMessageLoop; returns its code.
  virtual int RunMessageLoop() = 0;
  // Ends the loop that RunMessageLoop runs once control returns to it, with that code; a
  // nested loop (a message box's) runs to its own end first. Returns at once.
  virtual void EndMessageLoop(int exit_code) = 0;

  // The system's modal message box, texts UTF-8, the style's buttons and icon; `owner` null
  // for none; `details` (may be empty) shown on request (see WMessageBox). Returns the code of
  // the button that closed it.
  virtual int ShowMessageBox(DialogWindow* owner, unsigned style, const std::string& caption,
                             const std::string& text, const std::string& details) = 0;
  // The same box with one button more after OK (see WMessageBoxOffering); true when that button
  // closed it.
  virtual bool ShowMessageBoxOffering(DialogWindow* owner, unsigned style,
                                      const std::string& caption, const std::string& text,
                                      const std::string& extra_button) = 0;
  virtual std::unique_ptr<SavedFocus> SaveActiveWindowAndFocus() = 0;

  // The busy cursor; the calls nest.
  virtual void BeginBusyCursor() = 0;
  virtual void EndBusyCursor() = 0;

  // Runs the thread's message loop, with the dialog keyboard handling, until `finished` returns
  // true; it is asked whenever messages have been handled and at least every kWaitPollMs. The
  // windows stay alive meanwhile: they repaint, take the keyboard and the close button, and the
  // cursor shows a program that works in the background. A quit that arrives ends the wait and
  // is left for the main loop.
  virtual void WaitUntil(const std::function<bool()>& finished) = 0;
};

inline constexpr int kWaitPollMs = 20;

// The back end in use; null while no scope has set one (no window can be created then).
Platform* CurrentPlatform();

// Makes `platform` the back end in use for its lifetime, then the one before again. A process
// has one running platform: the program's start (RunApplication) and each test that stands in
// for it hold one of these.
class PlatformScope {
 public:
  explicit PlatformScope(Platform* platform);
  ~PlatformScope();
  PlatformScope(const PlatformScope&) = delete;
  PlatformScope& operator=(const PlatformScope&) = delete;

 private:
  Platform* previous_;
};

// The platform's WaitUntil; without a platform, plain polling.
void WaitUntil(const std::function<bool()>& finished);

// Shows the busy cursor for its lifetime.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Platform* platform_;
};

}  // namespace quastor::ui
