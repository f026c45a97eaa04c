// The desktop's own way to a new mail: xdg-email (xdg-utils) finds the user's mail program.
#include "detached_process_posix.h"
#include "mail_handoff.h"

namespace quastor::os {
namespace {

// xdg-email ends only when a mail program such as Thunderbird ends: still running after this
// long, it has handed the draft over. A failure (the mail program does not start) ends it
// sooner.
constexpr std::chrono::milliseconds kEarlyFailureWait{1000};
// The question for the mail program answers at once on a machine that is not overloaded.
constexpr std::chrono::milliseconds kQueryWait{3000};

// Whether the desktop names a program for mailto: links. Without one xdg-email would open a
// web browser on a mailto: link, which loses the attachment, and take seconds to fail where
// there is none.
bool HasMailProgram() {
  std::string handler;
  if (StartDetached({"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, kQueryWait,
                    &handler) != HelperEnd::kSucceeded) {
    return false;
  }
  return handler.find_first_not_of(" \t\r\n") != std::string::npos;
}

}  // namespace

MailHandoff HandToMailProgram(const MailDraft& draft, std::uintptr_t /*parent_window*/) {
  if (!HasMailProgram()) return MailHandoff::kNoMailProgram;
  const std::string attachment = draft.attachment_folder + '/' + draft.attachment_name;
  switch (StartDetached({"xdg-email", "--subject", draft.subject, "--body", draft.body, "--attach",
                         attachment, draft.to},
                        kEarlyFailureWait)) {
    case HelperEnd::kSucceeded:
    case HelperEnd::kStillRunning:
      return MailHandoff::kTaken;
    case HelperEnd::kNotStarted:
    case HelperEnd::kFailed:
      break;
  }
  return MailHandoff::kNoMailProgram;
}

}  // namespace quastor::os
