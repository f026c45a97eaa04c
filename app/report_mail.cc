#include "report_mail.h"

#include "build_settings.h"
#include "form1.h"
#include "report/report_file.h"
#include "ui/message_box.h"
#include "ui/modeless_dialog.h"

namespace quastor::app {

os::MailDraft ReportMailDraft(const std::string& data_source, const std::string& desktop_path) {
  return os::MailDraft{build::kReportEmail,
                       std::string(kMailSubjectLead) + data_source + kMailSubjectTail, kMailBody,
                       desktop_path, report::kReportFileName};
}

namespace {

// What the box says when the mail program did not make the mail; null where nothing is said
// (the mail made, or closed unsent by the user's own choice).
const char* MessageOf(os::MailHandoff handoff) {
  switch (handoff) {
    case os::MailHandoff::kTaken:
    case os::MailHandoff::kCancelledByUser:
      return nullptr;
    case os::MailHandoff::kNoMailProgram:
      return kNoMailProgramMessage;
    case os::MailHandoff::kAttachmentRefused:
      return kMailAttachmentRefusedMessage;
    case os::MailHandoff::kMailProgramFailed:
      return kMailProgramFailedMessage;
    case os::MailHandoff::kAttachmentPathUnusable:
      return kMailPathUnusableMessage;
  }
  return kNoMailProgramMessage;
}

}  // namespace

void SendReportByMail(const ui::WModelessDialog& form, const os::MailDraft& draft,
                      const MailHandoffOperations& operations) {
  const char* message =
      MessageOf(operations.hand_to_mail_program(draft, form.NativeWindowHandle()));
  if (message == nullptr) return;
  ui::WMessageBox(&form, ui::kMbOk | ui::kMbIconExclamation, kInfoCaption,
                  std::string(message) + draft.to + '.');
  operations.show_file_in_folder(draft.attachment_folder, draft.attachment_name);
}

}  // namespace quastor::app
