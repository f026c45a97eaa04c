#pragma once

#include "encoded_text.h"

#include <cstdint>
#include <string>

namespace quastor::os {

// A new message for the user's own mail program: its texts UTF-8; the attachment as a file in a
// folder, the folder as the desktop lookup gives it, the file's name ASCII (the same bytes as a
// path and as text).
struct MailDraft {
  Utf8Text to;
  Utf8Text subject;
  Utf8Text body;
  NativePath attachment_folder;
  std::string attachment_name;
};

// How the mail program took the draft: open for the user to look at and send; closed by the
// user without sending; or why it did not take it.
enum class MailHandoff {
  kTaken,
  kCancelledByUser,
  // None set up, none starts, or its logon failed.
  kNoMailProgram,
  // It could not find or open the attached file.
  kAttachmentRefused,
  // It opened and failed, ran out of memory, or does not support the call.
  kMailProgramFailed,
  // The attachment's path cannot reach it exactly (Linux: not UTF-8; Windows: neither in
  // Unicode nor in the ANSI code page): no other path is passed in its place.
  kAttachmentPathUnusable,
};

// Opens the draft in the user's default mail program, never sending it itself
// (mail_handoff_posix.cc: xdg-email; mail_handoff_win32.cc: Simple MAPI with its dialog).
// `parent_window` is the system's handle of the window that the mail program's dialogs belong
// to (0 for none). Returns once the mail program has the draft, without waiting for it to end
// where it runs as a program of its own. Blocks its thread meanwhile: seconds where a helper
// program hangs (Linux), as long as the mail client keeps its dialog open (Windows, where the
// call may run on any thread, its dialogs owned by `parent_window` all the same).
MailHandoff HandToMailProgram(const MailDraft& draft, std::uintptr_t parent_window);

}  // namespace quastor::os
