#include "win32_dialogs.h"

#include <algorithm>

namespace quastor::ui::win32 {
namespace {

bool IsKeyboardOrMouse(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

}  // namespace

void Win32Dialogs::Add(HWND dialog) { dialogs_.push_back(dialog); }

void Win32Dialogs::Remove(HWND dialog) { std::erase(dialogs_, dialog); }

bool Win32Dialogs::IsDialogMessageOfAny(MSG& message) const {
  if (!IsKeyboardOrMouse(message.message)) return false;
  // A dialog may close while its message is handled: the list is walked on a copy.
  const std::vector<HWND> dialogs = dialogs_;
  return std::any_of(dialogs.begin(), dialogs.end(),
                     [&message](HWND dialog) { return IsDialogMessageA(dialog, &message); });
}

}  // namespace quastor::ui::win32
