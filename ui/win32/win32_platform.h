#pragma once

#include "ui/platform.h"
#include "win32_dialogs.h"

#include <windows.h>

#include <optional>

namespace quastor::ui::win32 {

// The class library on the Win32 API: dialogs from the program's DIALOG resources, the
// thread's message loop with the dialog keyboard handling, the system's message boxes.
class Win32Platform : public Platform {
 public:
  explicit Win32Platform(HINSTANCE module);

  bool CreateDialogWindow(std::string_view template_name,
                          std::function<void(std::unique_ptr<DialogWindow>)> created,
                          std::function<void()> close_message) override;
  std::optional<Rect> WorkArea() const override;
  int RunMessageLoop() override;
  void EndMessageLoop(int exit_code) override;
  int ShowMessageBox(DialogWindow* owner, unsigned style, const std::string& caption,
                     const std::string& text, const std::string& details) override;
  // A task dialog of common controls 6 whose details unfold below it; nullopt when there is
  // none to be had (the plain box is shown then).
  std::optional<int> ShowTaskDialogWithDetails(DialogWindow* owner, unsigned style,
                                               const std::string& caption, const std::string& text,
                                               const std::string& details);
  // A task dialog of common controls 6 with a button of its own beside OK.
  bool ShowMessageBoxOffering(DialogWindow* owner, unsigned style, const std::string& caption,
                              const std::string& text, const std::string& extra_button) override;
  std::unique_ptr<SavedFocus> SaveActiveWindowAndFocus() override;
  void BeginBusyCursor() override;
  void EndBusyCursor() override;
  void WaitUntil(const std::function<bool()>& finished) override;

 private:
  // Around every box: a quit that arrives meanwhile waits until the last box has closed.
  void BeginMessageBox();
  void EndMessageBox();

  HINSTANCE module_;
  Win32Dialogs dialogs_;
  int message_boxes_open_ = 0;
  // A quit asked for while a message box is open; posted once the box has closed, so that it
  // ends the main loop and not the box's.
  std::optional<int> pending_quit_;
  int busy_ = 0;
  HCURSOR cursor_before_busy_ = nullptr;
};

}  // namespace quastor::ui::win32
