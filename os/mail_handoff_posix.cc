// The desktop's own way to a new mail: xdg-email (xdg-utils) finds the user's mail program.
#include "detached_process_posix.h"
#include "mail_handoff.h"

#include <optional>
#include <string_view>

namespace quastor::os {
namespace {

// xdg-email ends only when a mail program such as Thunderbird ends: still running after this
// long, it has handed the draft over. A failure (the mail program does not start) ends it
// sooner: xdg-email itself takes up to two seconds on a loaded machine before it runs the
// mail program. The window stays alive meanwhile (the hand-off runs off its thread).
constexpr std::chrono::milliseconds kEarlyFailureWait{3000};
// The question for the mail program answers at once on a machine that is not overloaded; one
// that hangs is ended then. The window stays alive meanwhile (the hand-off runs off its thread).
constexpr std::chrono::milliseconds kQueryWait{10000};

// Whether the desktop names a program for mailto: links. Without one xdg-email would open a
// web browser on a mailto: link, which loses the attachment, and take seconds to fail where
// there is none.
bool HasMailProgram() {
  std::string handler;
  if (StartDetached({"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, kQueryWait,
                    Overrun::kEnd, &handler) != HelperEnd::kSucceeded) {
    return false;
  }
  return handler.find_first_not_of(" \t\r\n") != std::string::npos;
}

// xdg-email's own exit codes: 2 the file to attach is missing, 5 it cannot be read; 3 no way to
// open a mail program; 1 (arguments it refuses) and 4 (the mail program failed) and any other
// end: the mail program did not make the mail.
MailHandoff HandoffOfExitCode(int exit_code) {
  switch (exit_code) {
    case 2:
    case 5:
      return MailHandoff::kAttachmentRefused;
    case 3:
      return MailHandoff::kNoMailProgram;
    default:
      return MailHandoff::kMailProgramFailed;
  }
}

}  // namespace

MailHandoff HandToMailProgram(const MailDraft& draft, std::uintptr_t /*parent_window*/) {
  // A mailto: link carries text as UTF-8, so a path of other bytes would reach the mail
  // program as another path.
  const std::optional<Utf8Text> attachment =
      PathAsUtf8Exact(draft.attachment_folder, draft.attachment_name);
  if (!attachment) return MailHandoff::kAttachmentPathUnusable;
  if (!HasMailProgram()) return MailHandoff::kNoMailProgram;
  // --utf8 first: it applies to the options after it. Without it xdg-email converts them from
  // the locale's encoding, which cuts or doubles every non-ASCII character under C or Latin-1.
  int exit_code = -1;
  switch (StartDetached({"xdg-email", "--utf8", "--subject", draft.subject.bytes(), "--body",
                         draft.body.bytes(), "--attach", attachment->bytes(), draft.to.bytes()},
                        kEarlyFailureWait, Overrun::kLeaveRunning, nullptr, &exit_code)) {
    case HelperEnd::kSucceeded:
    case HelperEnd::kStillRunning:
      return MailHandoff::kTaken;
    case HelperEnd::kNotStarted:
      return MailHandoff::kNoMailProgram;
    case HelperEnd::kFailed:
    case HelperEnd::kEnded:
      break;
  }
  return HandoffOfExitCode(exit_code);
}

}  // namespace quastor::os
