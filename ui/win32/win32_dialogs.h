#pragma once

// What the message loop and the dialogs' procedure share on one thread: the modeless dialogs
// whose keyboard handling the loop performs, and whether the program waits in the background.
// The dialogs enter and leave the list; the platform walks it and counts the waits.

#include <windows.h>

#include <vector>

namespace quastor::ui::win32 {

class Win32Dialogs {
 public:
  void Add(HWND dialog);
  void Remove(HWND dialog);
  // Gives a keyboard or mouse message to each dialog's keyboard handling in turn; true when one
  // of them took it.
  bool IsDialogMessageOfAny(MSG& message) const;

  // The waits nest; while one runs, the dialogs show the cursor of background work.
  void BeginWait() { ++waiting_; }
  void EndWait() { --waiting_; }
  bool IsWaiting() const { return waiting_ > 0; }

 private:
  std::vector<HWND> dialogs_;
  int waiting_ = 0;
};

}  // namespace quastor::ui::win32
