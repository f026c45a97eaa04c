#pragma once

#include "ui/application.h"
#include "ui/dialog_template.h"
#include "ui/platform.h"

#include <span>

class QEventLoop;

namespace quastor::ui::qt {

// The class library on Qt Widgets. Needs a QApplication while windows are made and the loop
// runs; the program's dialog templates are its resources.
class QtPlatform : public Platform {
 public:
  explicit QtPlatform(std::span<const DialogTemplate* const> templates);

  bool CreateDialogWindow(std::string_view template_name,
                          std::function<void(std::unique_ptr<DialogWindow>)> created,
                          std::function<void()> close_message) override;
  std::optional<Rect> WorkArea() const override;
  int RunMessageLoop() override;
  void EndMessageLoop(int exit_code) override;
  int ShowMessageBox(DialogWindow* owner, unsigned style, const std::string& caption,
                     const std::string& text, const std::string& details) override;
  bool ShowMessageBoxOffering(DialogWindow* owner, unsigned style, const std::string& caption,
                              const std::string& text, const std::string& extra_button) override;
  std::unique_ptr<SavedFocus> SaveActiveWindowAndFocus() override;
  void BeginBusyCursor() override;
  void EndBusyCursor() override;
  void WaitUntil(const std::function<bool()>& finished) override;

 private:
  std::span<const DialogTemplate* const> templates_;
  QEventLoop* main_loop_ = nullptr;
};

// Creates the Qt application (one clear line on standard error and exit code -1 when no
// display can be opened), makes a QtPlatform with the program's templates current, and raises
// the application's events; returns the exit code. Qt gets the program's name and no further
// argument, so none of its own options apply.
int RunApplication(WApplication& application, std::span<const DialogTemplate* const> templates,
                   const char* program_name);

}  // namespace quastor::ui::qt
