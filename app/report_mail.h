#pragma once

#include "os/mail_handoff.h"
#include "os/show_in_folder.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quastor::ui {
class WModelessDialog;
}

namespace quastor::app {

// The mail program and the file manager as the form reaches them.
struct MailHandoffOperations {
  std::function<os::MailHandoff(const os::MailDraft&, std::uintptr_t parent_window)>
      hand_to_mail_program = os::HandToMailProgram;
  std::function<bool(const os::NativePath& folder, const std::string& file_name)>
      show_file_in_folder = os::ShowFileInFolder;
};

// The report on the desktop as a mail to the maker: the subject names the data source, the
// attachment is the report file itself.
os::MailDraft ReportMailDraft(const os::AnsiText& data_source, const os::NativePath& desktop_path);

// Hands the draft to the mail program, `form` the window its dialogs belong to. Where the mail
// program does not make the mail, says why (no mail program, the attachment refused, the mail
// program failed, a path it cannot take; the maker's address in the text) and shows the report
// in its folder, so that the user can attach it by hand. A mail the user closed unsent is their
// own choice: nothing is said.
// The mail program and the file manager are each asked on a thread of their own, with copies of
// what they need, while the form's thread waits with its windows alive (they repaint and take
// the close). A close of the form during such a wait ends it at once, with nothing more said or
// shown: the asking is left to itself, and the process ends without it (EndOfProcess).
void SendReportByMail(ui::WModelessDialog& form, const os::MailDraft& draft,
                      const MailHandoffOperations& operations);

// True once a wait for the mail program or the file manager was ended by a close while they
// were still being asked.
bool MailHandoffLeftRunning();

}  // namespace quastor::app
