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

void SendReportByMail(const ui::WModelessDialog& form, const os::MailDraft& draft,
                      const MailHandoffOperations& operations) {
  if (operations.hand_to_mail_program(draft, form.NativeWindowHandle()) !=
      os::MailHandoff::kNoMailProgram) {
    return;
  }
  ui::WMessageBox(&form, ui::kMbOk | ui::kMbIconExclamation, kInfoCaption,
                  std::string(kNoMailProgramMessage) + draft.to + '.');
  operations.show_file_in_folder(draft.attachment_folder, draft.attachment_name);
}

}  // namespace quastor::app
