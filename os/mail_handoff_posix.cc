// The desktop's own way to a new mail: xdg-email (xdg-utils) finds the user's mail program.
#include "detached_process_posix.h"
#include "mail_handoff.h"

namespace quastor::os {
namespace {

// xdg-email ends only when a mail program such as Thunderbird ends: still running after this
// long, it has handed the draft over. A failure (no mail program, none set up) ends it sooner.
constexpr std::chrono::milliseconds kEarlyFailureWait{800};

}  // namespace

MailHandoff HandToMailProgram(const MailDraft& draft, std::uintptr_t /*parent_window*/) {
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
