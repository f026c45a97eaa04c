#pragma once

// The modeless dialog of the Win32 back end: the window that CreateDialogParamA makes from the
// template resource, and its dialog items.

#include "ui/platform.h"
#include "win32_dialogs.h"

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quastor::ui::win32 {

// What the dialog and its controls share, and what must outlive the window: the fonts and
// icons it uses are released only after the window is gone.
struct DialogResources {
  DialogResources() = default;
  DialogResources(const DialogResources&) = delete;
  DialogResources& operator=(const DialogResources&) = delete;
  ~DialogResources();

  HWND dialog = nullptr;      // null once the window is destroyed
  HFONT form_font = nullptr;  // what an attached item takes; the template's until SetFont
  std::vector<HFONT> fonts;
  std::vector<HICON> icons;
  // The notifications of the attached items, by item number.
  std::map<int, std::function<void(ControlNotification)>> notify;

  HFONT MakeFont(const WFont& font);
};

class Win32DialogWindow : public DialogWindow {
 public:
  Win32DialogWindow(Win32Dialogs& dialogs, std::function<void()> close_message);
  // Destroys the window if it still is one.
  ~Win32DialogWindow() override;

  // Takes the window over inside WM_INITDIALOG.
  void Adopt(HWND dialog);
  HWND hwnd() const { return resources_->dialog; }

  std::unique_ptr<ControlWindow> AttachItem(
      int item_id, std::function<void(ControlNotification)> notify) override;
  Rect FrameRect() const override;
  bool IsMinimizedOrMaximized() const override;
  void Move(int left, int top) override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  bool IsEnabled() const override;
  void PostCloseMessage() override;
  bool SetTabOrder(std::span<ControlWindow* const> controls) override;
  void SetFont(const WFont& font) override;
  void SetName(const std::string& name) override;
  void SetIcon(int resource_id) override;
  std::uintptr_t NativeHandle() const override;

  // The dialog procedure of every window this back end creates.
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void ProcessClose();
  void Notify(int item_id, ControlNotification notification);
  void Forget();

  Win32Dialogs& dialogs_;
  std::function<void()> close_message_;
  std::shared_ptr<DialogResources> resources_;
  std::string name_;
};

// Platform::CreateDialogWindow from the module's DIALOG resource of that name; the window is
// among `dialogs` for as long as it exists.
bool CreateDialogFromResource(HINSTANCE module, std::string_view template_name,
                              Win32Dialogs& dialogs,
                              std::function<void(std::unique_ptr<DialogWindow>)> created,
                              std::function<void()> close_message);

}  // namespace quastor::ui::win32
