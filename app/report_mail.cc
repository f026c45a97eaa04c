#include "report_mail.h"

#include "build_settings.h"
#include "form1.h"
#include "report/report_file.h"
#include "ui/message_box.h"
#include "ui/modeless_dialog.h"
#include "ui/platform.h"

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace quastor::app {

os::MailDraft ReportMailDraft(const os::AnsiText& data_source, const os::NativePath& desktop_path) {
  // The data source's name as the driver manager lists it, in the subject's UTF-8.
  return os::MailDraft{
      os::Utf8Text(build::kReportEmail),
      os::Utf8Text(kMailSubjectLead + os::AnsiToUtf8ForShowing(data_source).bytes() +
                   kMailSubjectTail),
      os::Utf8Text(kMailBody), desktop_path, report::kReportFileName};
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

std::atomic<bool> g_left_running{false};

// Notes a close of the form while it lives; the close itself is left to the form's own handler.
class CloseWatch {
 public:
  explicit CloseWatch(ui::WModelessDialog& form)
      : form_(form), id_(form.CloseEvent.Add([this] {
          closed_ = true;
          return false;
        })) {}
  ~CloseWatch() { form_.CloseEvent.Remove(id_); }
  CloseWatch(const CloseWatch&) = delete;
  CloseWatch& operator=(const CloseWatch&) = delete;

  bool closed() const { return closed_; }

 private:
  ui::WModelessDialog& form_;
  bool closed_ = false;
  ui::Event<>::Id id_;
};

// Runs `job` on a thread of its own, which owns the job with all it captured and the place of its
// result: the form may be gone when it ends. The form's thread waits, its windows alive, until
// the job is done or the form is asked to close. The job's result; nullopt after a close (it
// wins over a job that ended at the same moment) or a quit of the application.
template <typename Result, typename Job>
std::optional<Result> RunOffWindowThread(ui::WModelessDialog& form, Job job) {
  struct Outcome {
    std::atomic<bool> done{false};
    Result result{};
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread([outcome, job = std::move(job)] {
    outcome->result = job();
    outcome->done.store(true, std::memory_order_release);
  }).detach();
  const CloseWatch close(form);
  ui::WaitUntil([&] { return outcome->done.load(std::memory_order_acquire) || close.closed(); });
  const bool done = outcome->done.load(std::memory_order_acquire);
  if (done && !close.closed()) return outcome->result;
  if (!done) g_left_running.store(true);
  return std::nullopt;
}

}  // namespace

void SendReportByMail(ui::WModelessDialog& form, const os::MailDraft& draft,
                      const MailHandoffOperations& operations) {
  const std::optional<os::MailHandoff> handoff = RunOffWindowThread<os::MailHandoff>(
      form, [hand = operations.hand_to_mail_program, draft, parent = form.NativeWindowHandle()] {
        return hand(draft, parent);
      });
  // Closed: the report is on the desktop, and the program ends.
  if (!handoff) return;
  const char* message = MessageOf(*handoff);
  if (message == nullptr) return;
  ui::WMessageBox(&form, ui::kMbOk | ui::kMbIconExclamation, kInfoCaption,
                  std::string(message) + draft.to.bytes() + '.');
  RunOffWindowThread<bool>(form,
                           [show = operations.show_file_in_folder, folder = draft.attachment_folder,
                            name = draft.attachment_name] { return show(folder, name); });
}

bool MailHandoffLeftRunning() { return g_left_running.load(); }

}  // namespace quastor::app
