#include "win32_platform.h"

#include "run_application.h"

#include "os/encoded_text_win32.h"
#include "win32_dialog.h"

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace quastor::ui::win32 {
namespace {

class Win32SavedFocus : public SavedFocus {
 public:
  Win32SavedFocus()
      : active_(GetActiveWindow()), foreground_(GetForegroundWindow()), focus_(GetFocus()) {}
  void Restore() override {
    if (IsWindow(active_)) SetActiveWindow(active_);
    if (IsWindow(foreground_)) SetForegroundWindow(foreground_);
    if (IsWindow(focus_)) SetFocus(focus_);
  }

 private:
  HWND active_;
  HWND foreground_;
  HWND focus_;
};

// The button of the program's own in a task dialog: an id that no common button has.
constexpr int kExtraButtonId = 100;

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

struct LibraryDeleter {
  void operator()(HMODULE library) const noexcept { FreeLibrary(library); }
};
using OwnedLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryDeleter>;

// TaskDialogIndirect of common controls 6, loaded once; null where only the older common
// controls exist. The program's manifest asks for version 6: for a bare name the loader takes
// it from the side-by-side store before any folder is searched, and otherwise searches the
// system folder only, never the program's or the current one.
TaskDialogIndirectFunction TaskDialogEntry() {
  static const OwnedLibrary library(
      LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (library == nullptr) return nullptr;
  return reinterpret_cast<TaskDialogIndirectFunction>(
      reinterpret_cast<void*>(GetProcAddress(library.get(), "TaskDialogIndirect")));
}

PCWSTR TaskDialogIcon(unsigned style) {
  switch (style & 0xF0) {
    case MB_ICONSTOP:
      return TD_ERROR_ICON;
    case MB_ICONEXCLAMATION:
      return TD_WARNING_ICON;
    case MB_ICONINFORMATION:
      return TD_INFORMATION_ICON;
    default:
      return nullptr;
  }
}

// The owner's window for a system call; null for none.
HWND OwnerWindow(const DialogWindow* owner) {
  return owner != nullptr ? reinterpret_cast<HWND>(owner->NativeHandle()) : nullptr;
}

}  // namespace

Win32Platform::Win32Platform(HINSTANCE module) : module_(module) {}

bool Win32Platform::CreateDialogWindow(std::string_view template_name,
                                       std::function<void(std::unique_ptr<DialogWindow>)> created,
                                       std::function<void()> close_message) {
  return CreateDialogFromResource(module_, template_name, dialogs_, std::move(created),
                                  std::move(close_message));
}

std::optional<Rect> Win32Platform::WorkArea() const {
  RECT area{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
    return Rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
  }
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  if (width <= 0 || height <= 0) return std::nullopt;
  return Rect{0, 0, width, height};
}

int Win32Platform::RunMessageLoop() {
  MSG message{};
  for (;;) {
    const BOOL fetched = GetMessageA(&message, nullptr, 0, 0);
    if (fetched == 0) return static_cast<int>(message.wParam);
    // A failed fetch ends the loop as the quit would, with code 0.
    if (fetched == -1) return 0;
    if (dialogs_.IsDialogMessageOfAny(message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void Win32Platform::EndMessageLoop(int exit_code) {
  // The quit message ends whichever loop fetches it: a message box's would close the box.
  if (message_boxes_open_ > 0) {
    pending_quit_ = exit_code;
    return;
  }
  PostQuitMessage(exit_code);
}

int Win32Platform::ShowMessageBox(DialogWindow* owner, unsigned style, const std::string& caption,
                                  const std::string& text, const std::string& details) {
  if (!details.empty()) {
    if (std::optional<int> code = ShowTaskDialogWithDetails(owner, style, caption, text, details)) {
      return *code;
    }
  }
  // Without the task dialog the details stand below the text, where Ctrl+C copies them too.
  const std::string shown = details.empty() ? text : text + "\n\nDetails:\n" + details;
  BeginMessageBox();
  // The wide box: the texts are UTF-8 and show whole whatever the ANSI code page.
  const int code =
      MessageBoxW(OwnerWindow(owner), os::Utf8ToWideForShowing(os::Utf8Text(shown)).c_str(),
                  os::Utf8ToWideForShowing(os::Utf8Text(caption)).c_str(), style);
  EndMessageBox();
  return code;
}

std::optional<int> Win32Platform::ShowTaskDialogWithDetails(DialogWindow* owner, unsigned style,
                                                            const std::string& caption,
                                                            const std::string& text,
                                                            const std::string& details) {
  const TaskDialogIndirectFunction task_dialog = TaskDialogEntry();
  if (task_dialog == nullptr) return std::nullopt;
  const std::wstring wide_caption = os::Utf8ToWideForShowing(os::Utf8Text(caption));
  const std::wstring wide_text = os::Utf8ToWideForShowing(os::Utf8Text(text));
  const std::wstring wide_details = os::Utf8ToWideForShowing(os::Utf8Text(details));
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = OwnerWindow(owner);
  // The details below the buttons, folded until asked for; Esc and the close button as OK.
  config.dwFlags =
      TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW | TDF_EXPAND_FOOTER_AREA;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = wide_caption.c_str();
  config.pszMainIcon = TaskDialogIcon(style);
  config.pszContent = wide_text.c_str();
  config.pszExpandedInformation = wide_details.c_str();
  config.pszCollapsedControlText = L"Details einblenden";
  config.pszExpandedControlText = L"Details ausblenden";
  config.nDefaultButton = IDOK;
  int pressed = IDOK;
  BeginMessageBox();
  const HRESULT shown = task_dialog(&config, &pressed, nullptr, nullptr);
  EndMessageBox();
  if (FAILED(shown)) return std::nullopt;
  return IDOK;
}

bool Win32Platform::ShowMessageBoxOffering(DialogWindow* owner, unsigned style,
                                           const std::string& caption, const std::string& text,
                                           const std::string& extra_button) {
  const TaskDialogIndirectFunction task_dialog = TaskDialogEntry();
  // Without common controls 6 the box has no room for a button of the program's own: the plain
  // box is shown, as before the extra button existed.
  if (task_dialog == nullptr) {
    ShowMessageBox(owner, style, caption, text, std::string());
    return false;
  }
  const std::wstring wide_caption = os::Utf8ToWideForShowing(os::Utf8Text(caption));
  const std::wstring wide_text = os::Utf8ToWideForShowing(os::Utf8Text(text));
  const std::wstring label = os::Utf8ToWideForShowing(os::Utf8Text(extra_button));
  const TASKDIALOG_BUTTON buttons[] = {{kExtraButtonId, label.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = OwnerWindow(owner);
  // Esc and the close button end the box as OK does (IDCANCEL, taken as OK below).
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = wide_caption.c_str();
  config.pszMainIcon = TaskDialogIcon(style);
  config.pszContent = wide_text.c_str();
  config.cButtons = 1;
  config.pButtons = buttons;
  config.nDefaultButton = IDOK;
  int pressed = IDOK;
  BeginMessageBox();
  const HRESULT shown = task_dialog(&config, &pressed, nullptr, nullptr);
  EndMessageBox();
  // A box the system could not make still says what it has to say.
  if (FAILED(shown)) {
    ShowMessageBox(owner, style, caption, text, std::string());
    return false;
  }
  return pressed == kExtraButtonId;
}

void Win32Platform::BeginMessageBox() { ++message_boxes_open_; }

void Win32Platform::EndMessageBox() {
  --message_boxes_open_;
  if (message_boxes_open_ == 0 && pending_quit_) {
    PostQuitMessage(*pending_quit_);
    pending_quit_.reset();
  }
}

std::unique_ptr<SavedFocus> Win32Platform::SaveActiveWindowAndFocus() {
  return std::make_unique<Win32SavedFocus>();
}

void Win32Platform::BeginBusyCursor() {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (busy_++ == 0) cursor_before_busy_ = previous;
}

void Win32Platform::EndBusyCursor() {
  if (busy_ == 0) return;
  if (--busy_ == 0) SetCursor(cursor_before_busy_);
}

void Win32Platform::WaitUntil(const std::function<bool()>& finished) {
  if (finished()) return;
  dialogs_.BeginWait();
  SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
  for (;;) {
    MSG message{};
    bool quit = false;
    while (!quit && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        break;
      }
      if (dialogs_.IsDialogMessageOfAny(message)) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (quit) {
      // The main loop ends on it, not this one.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (finished()) break;
    MsgWaitForMultipleObjectsEx(0, nullptr, kWaitPollMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  dialogs_.EndWait();
  POINT cursor{};
  // The cursor of the window under the mouse again, without waiting for the mouse to move.
  if (GetCursorPos(&cursor)) SetCursorPos(cursor.x, cursor.y);
}

int RunApplication(WApplication& application) {
  Win32Platform platform(GetModuleHandleW(nullptr));
  const PlatformScope in_use(&platform);
  return application.RunEvents();
}

}  // namespace quastor::ui::win32
