#pragma once

#include <cstdint>
#include <string>

namespace quastor::os {

// A new message for the user's own mail program: texts UTF-8; the attachment as a file in a
// folder, the folder as the desktop lookup gives it (Linux: the bytes the system takes;
// Windows: UTF-8).
struct MailDraft {
  std::string to;
  std::string subject;
  std::string body;
  std::string attachment_folder;
  std::string attachment_name;
};

// How the mail program took the draft: open for the user to look at and send; closed by the
// user without sending; or no mail program took it (none set up, none starts, it refused).
enum class MailHandoff { kTaken, kCancelledByUser, kNoMailProgram };

// Opens the draft in the user's default mail program, never sending it itself
// (mail_handoff_posix.cc: xdg-email; mail_handoff_win32.cc: Simple MAPI with its dialog).
// `parent_window` is the system's handle of the window that the mail program's dialogs belong
// to (0 for none). Returns once the mail program has the draft, without waiting for it to end
// where it runs as a program of its own.
MailHandoff HandToMailProgram(const MailDraft& draft, std::uintptr_t parent_window);

}  // namespace quastor::os
