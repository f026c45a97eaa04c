#include "form1.h"

#include "build_settings.h"
#include "db/locator.h"
#include "db/statements.h"
#include "form1_template.h"
#include "os/encoded_text.h"
#include "os/system_library.h"
#include "ui/message_box.h"
#include "ui/platform.h"

#include <chrono>
#include <optional>
#include <utility>

namespace quastor::app {
namespace {

using Clock = std::chrono::steady_clock;

// After a close, how long a cancelled read may take to end before the run is left to itself; the
// program then ends at once. A connect, which no cancel reaches, is left to itself at once.
constexpr auto kCancelGrace = std::chrono::milliseconds(1500);

// This program's bitness and the other one, as the administrator's ODBC tools name them.
constexpr const char* kOwnBitness = sizeof(void*) == 8 ? "64-Bit" : "32-Bit";
constexpr const char* kOtherBitness = sizeof(void*) == 8 ? "32-Bit" : "64-Bit";

const ui::WFont kFormFont{"MS Sans Serif", 8, false};
const ui::WFont kHeaderFont{"MS Sans Serif", 8, true};

// An error message; during the form's creation it has no owner. The details are for support.
void ShowError(const ui::WModelessDialog* owner, const std::string& text,
               const std::string& details = {}) {
  ui::WMessageBox(owner, ui::kMbOk | ui::kMbIconStop, kErrorCaption, text, details);
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// Why the file could not be written, in the user's words.
const char* WriteFaultSentence(report::WriteFault fault) {
  switch (fault) {
    case report::WriteFault::kFolderMissing:
      return "Der Desktop-Ordner ist nicht mehr vorhanden.";
    case report::WriteFault::kFolderNotWritable:
      return "Sie haben kein Recht, im Desktop-Ordner Dateien anzulegen, oder er liegt auf einem "
             "schreibgeschützten Laufwerk.";
    case report::WriteFault::kFileWriteProtected:
      return "Die vorhandene Datei 'BRMSKonf.dat' ist schreibgeschützt.";
    case report::WriteFault::kNameTaken:
      return "Im Desktop-Ordner gibt es bereits einen Ordner oder ein anderes Objekt namens "
             "'BRMSKonf.dat'.";
    case report::WriteFault::kDiskFull:
      return "Auf dem Laufwerk des Desktop-Ordners ist kein Platz mehr frei.";
    case report::WriteFault::kPathTooLong:
      return "Der Pfad des Desktop-Ordners ist zu lang.";
    case report::WriteFault::kNone:
    case report::WriteFault::kOther:
      break;
  }
  return "Das System hat das Schreiben der Datei abgelehnt.";
}

}  // namespace

std::string ConnectFailureMessage(const ReportOutcome& outcome, const std::string& data_source,
                                  unsigned login_timeout_seconds) {
  const std::string quoted = Quoted(data_source);
  switch (outcome.kind) {
    case ReportOutcomeKind::kServerUnreachable:
      return std::string(kConnectFailedLead) + "Der Datenbankserver der Datenquelle " + quoted +
             " ist nicht erreichbar: Er läuft nicht, sein Rechner ist ausgeschaltet, oder das "
             "Netzwerk verbindet ihn nicht.\n\nBitte versuchen Sie es später noch einmal oder "
             "wenden Sie sich an den Administrator der Brimsel-Datenbank.";
    case ReportOutcomeKind::kDatabaseMissing:
      return std::string(kConnectFailedLead) +
             "Der Datenbankserver hat geantwortet, aber die "
             "Datenbank, die die Datenquelle " +
             quoted + " nennt, gibt es dort nicht oder sie kann nicht geöffnet werden.\n\n" +
             kAskAdministrator;
    case ReportOutcomeKind::kNoAnswer:
      return std::string(kConnectFailedLead) + "Der Datenbankserver der Datenquelle " + quoted +
             " hat nicht innerhalb von " + std::to_string(login_timeout_seconds) +
             " Sekunden geantwortet.\n\nBitte versuchen Sie es später noch einmal oder wenden Sie "
             "sich an den Administrator, der die Datenquelle eingerichtet hat.";
    case ReportOutcomeKind::kSetUpFault:
      if (outcome.sqlstate == "IM014") {
        return std::string(kConnectFailedLead) + "Der ODBC-Treiber der Datenquelle " + quoted +
               " ist für " + kOtherBitness + "-Programme eingerichtet, Quastor ist ein " +
               kOwnBitness + "-Programm.\n\n" + kAskAdministrator;
      }
      return std::string(kConnectFailedLead) + "Der ODBC-Treiber der Datenquelle " + quoted +
             " ist nicht installiert oder kann nicht geladen werden.\n\n" + kAskAdministrator;
    case ReportOutcomeKind::kNoDriverManager:
      return std::string(kConnectFailedLead) + "Der ODBC-Treiber-Manager (" +
             os::kDriverManagerShownName +
             ") ist nicht installiert oder kann nicht geladen werden.\n\n" +
             kAskSystemAdministrator;
    default:
      return kConnectFailedMessage;
  }
}

std::string ReadFailureMessage(const ReportOutcome& outcome) {
  const std::string table = Quoted(outcome.table);
  std::string cause;
  switch (outcome.kind) {
    case ReportOutcomeKind::kReadDenied:
      cause = "Der angemeldete Benutzer hat kein Recht, die Tabelle " + table +
              " zu lesen.\n\nBitte wenden Sie sich an den Administrator der Brimsel-Datenbank.";
      break;
    case ReportOutcomeKind::kConnectionLost:
      cause = "Die Verbindung zum Datenbankserver ist beim Lesen der Tabelle " + table +
              " abgebrochen.\n\nBitte versuchen Sie es später noch einmal.";
      break;
    case ReportOutcomeKind::kStatementEnded:
      cause = "Der Datenbankserver hat das Lesen der Tabelle " + table +
              " abgebrochen (zum Beispiel nach einer Zeitgrenze des Servers).\n\nBitte versuchen "
              "Sie es später noch einmal oder wenden Sie sich an den Administrator der "
              "Brimsel-Datenbank.";
      break;
    default:
      return kReadIncompleteMessage;
  }
  return std::string(kReadIncompleteLead) + cause + "\n\n" + kNoReportWritten;
}

std::string WriteFailureMessage(report::WriteFault fault, const os::NativePath& desktop_path) {
  return std::string(kReportFailedMessage) + "\n\n" + WriteFaultSentence(fault) +
         "\n\nOrdner: " + os::PathForShowing(desktop_path).bytes() + "\n\n" + kOldReportKept;
}

Form1::Form1(ui::WApplication* application) : application_(application) {}

Form1::~Form1() {
  if (HasWindow()) DestroyWindow();
}

bool Form1::Form1_Create() {
  CentreOnWorkArea();

  report_run_ = std::make_unique<ReportRun>();
  groupb_1 = std::make_unique<ui::WGroupBox>();
  label_header = std::make_unique<ui::WLabel>();
  label_user = std::make_unique<ui::WLabel>();
  textb_user = std::make_unique<ui::WTextBox>();
  label_passwort = std::make_unique<ui::WLabel>();
  textb_passwort = std::make_unique<ui::WTextBox>();
  cb_start = std::make_unique<ui::WCommandButton>();

  SetIcon(kIconResource);
  SetFont(kFormFont);
  SetName("Form1");

  groupb_1->Attach(*this, kIdGroupBox);
  label_header->Attach(*this, kIdHeaderLabel);
  label_user->Attach(*this, kIdUserLabel);
  textb_user->Attach(*this, kIdUserBox);
  label_passwort->Attach(*this, kIdPasswordLabel);
  textb_passwort->Attach(*this, kIdPasswordBox);
  cb_start->Attach(*this, kIdStartButton);

  SetUpDatabaseObjects();

  groupb_1->SetName("groupb_1");
  label_header->SetFont(kHeaderFont);
  label_header->SetName("label_header");
  label_user->SetAutoSize(true);
  label_user->SetName("label_user");
  textb_user->SetName("textb_user");
  label_passwort->SetAutoSize(true);
  label_passwort->SetName("label_passwort");
  textb_passwort->SetPasswordChar('*');
  textb_passwort->SetName("textb_passwort");
  cb_start->MakeDefault();
  cb_start->SetPushedLook(false);
  cb_start->SetName("cb_start");

  WireControlHandlers();
  SetTabOrder();

  const bool result = FindDatabase();
  // A close processed while a message of the search was shown has destroyed the window.
  if (HasWindow()) {
    Show();
    textb_user->SetFocus();
  }
  return result;
}

// The report run has loaded the driver manager, allocated the read-only connection and bound
// both queries with their statements; the transaction's initial properties are the form's.
void Form1::SetUpDatabaseObjects() {
  transaction_1()->SetDataSourceName(os::AnsiText("BrimselN"));
  transaction_1()->SetPassword(os::ConnectSecret(os::Secret(build::kInitialPassword)));
  transaction_1()->SetUserID(os::ConnectText("dba"));
}

void Form1::WireControlHandlers() {
  control_handlers_[0] = textb_user->ChangeEvent.Add([this] { return textb_user_Change(); });
  control_handlers_[1] =
      textb_passwort->ChangeEvent.Add([this] { return textb_passwort_Change(); });
  control_handlers_[2] = cb_start->ClickEvent.Add([this] { return cb_start_Click(); });
}

bool Form1::Form1_Close() {
  if (start_action_running_) {
    close_requested_during_start_ = true;
    if (report_run_) report_run_->Cancel();
    return true;
  }
  if (DestroyWindow() && application_ != nullptr) application_->Quit(0);
  return true;
}

bool Form1::Form1_Destroy() {
  if (textb_user) textb_user->ChangeEvent.Remove(control_handlers_[0]);
  if (textb_passwort) textb_passwort->ChangeEvent.Remove(control_handlers_[1]);
  if (cb_start) cb_start->ClickEvent.Remove(control_handlers_[2]);
  ReleaseDatabaseObjects();

  groupb_1.reset();
  label_header.reset();
  label_user.reset();
  textb_user.reset();
  label_passwort.reset();
  textb_passwort.reset();
  cb_start.reset();
  return false;
}

void Form1::ReleaseDatabaseObjects() {
  if (!report_run_) return;
  query_einstellungen()->Detach();
  query_konfiguration()->Detach();
  transaction_1()->Disconnect();
  report_run_.reset();
}

bool Form1::textb_user_Change() {
  ApplyStartEnablingRule();
  return false;
}

bool Form1::textb_passwort_Change() {
  ApplyStartEnablingRule();
  return false;
}

void Form1::ApplyStartEnablingRule() {
  // While the action runs the window takes typing, but "Start" stays off.
  if (start_action_running_) {
    cb_start->Enable(false);
    return;
  }
  // Only the lengths count: a single blank is text, nothing is trimmed.
  cb_start->Enable(textb_user->TextLength() != 0 && textb_passwort->TextLength() != 0);
}

bool Form1::FindDatabase() {
  std::string listed;
  std::string name = db::FindDataSourceInDriverManager(*transaction_1(), &listed);
  if (!db::MatchesCandidate(name)) name = FindDataSourceInRegistry();
  if (db::MatchesCandidate(name)) {
    datasource_name = os::AnsiText(name);
    if (datasource_listed_name.empty()) datasource_listed_name = os::AnsiText(listed);
  } else {
    ShowError(nullptr, kNoDataSourceMessage);
    RequestClose();
  }

  os::NativePath path;
  if (GetDesktopFolder(path)) {
    desktop_path = std::move(path);
  } else {
    ShowError(nullptr, kNoDesktopMessage);
    RequestClose();
  }
  return false;
}

const os::AnsiText& Form1::ConnectName() const {
  return datasource_listed_name.empty() ? datasource_name : datasource_listed_name;
}

std::string Form1::FindDataSourceInRegistry() {
  std::string listed;
  std::string name = db::FindDataSourceInRegistry(&listed);
  if (!listed.empty()) datasource_listed_name = os::AnsiText(std::move(listed));
  return name;
}

bool Form1::GetDesktopFolder(os::NativePath& path) { return os::GetDesktopFolder(path); }

void Form1::ShowReportFailedMessage(const ReportOutcome& outcome) {
  ShowError(this, WriteFailureMessage(outcome.write_fault, desktop_path), outcome.details);
}

bool Form1::cb_start_Click() {
  start_action_running_ = true;
  close_requested_during_start_ = false;
  cb_start->Enable(false);
  transaction_1()->SetDataSourceName(datasource_name);
  const std::optional<os::ConnectText> user = textb_user->ConnectText();
  std::optional<os::ConnectSecret> password = textb_passwort->SecretText();

  // A text that the connect cannot take is never sent in a changed form: it fails as a wrong
  // password does, without asking the driver. On Linux that is a character the locale's
  // character set lacks; on Windows the connect is in UTF-16 and takes them all.
  ReportOutcome outcome{ReportOutcomeKind::kConnectRefused, ""};
  if (user && password) {
    outcome =
        RunReportInBackground(ReportRunInput{ConnectName(), datasource_name, desktop_path, *user,
                                             std::move(*password), build::kLoginTimeoutSeconds});
  }

  if (close_requested_during_start_) {
    // The user closed the window: no message, and the close is carried out now.
    if (report_run_) report_run_->Finish();
    start_action_running_ = false;
    RequestClose();
    return false;
  }
  ShowReportOutcome(outcome);
  start_action_running_ = false;
  // A close asked for while a message was shown.
  if (close_requested_during_start_) RequestClose();
  return false;
}

ReportOutcome Form1::RunReportInBackground(ReportRunInput input) {
  report_run_->Start(std::move(input));
  std::optional<Clock::time_point> give_up_at;
  ui::WaitUntil([this, &give_up_at] {
    if (report_run_->IsDone()) return true;
    // A file already begun is finished before the window goes.
    if (!close_requested_during_start_ || report_run_->IsWriting()) return false;
    if (report_run_->IsConnecting()) return true;
    const Clock::time_point now = Clock::now();
    if (!give_up_at) give_up_at = now + kCancelGrace;
    return now >= *give_up_at;
  });
  if (report_run_->IsDone()) return report_run_->TakeOutcome();
  LetRunGo();
  return ReportOutcome{ReportOutcomeKind::kCancelled, ""};
}

void Form1::LetRunGo() {
  // A connect that the driver cannot cancel waits for its timeout; the window does not. The
  // objects go with the run, and the program ends without waiting for it.
  ReportRun::Abandon(std::move(report_run_));
}

void Form1::ShowReportOutcome(const ReportOutcome& outcome) {
  switch (outcome.kind) {
    case ReportOutcomeKind::kWritten:
    case ReportOutcomeKind::kWriteFailed:
    case ReportOutcomeKind::kReadDenied:
    case ReportOutcomeKind::kConnectionLost:
    case ReportOutcomeKind::kStatementEnded:
    case ReportOutcomeKind::kReadIncomplete:
      // The connection stays open while the message is shown; then the form closes.
      if (outcome.kind == ReportOutcomeKind::kWritten) {
        ShowReportWritten();
      } else if (outcome.kind == ReportOutcomeKind::kWriteFailed) {
        ShowReportFailedMessage(outcome);
      } else {
        ShowError(this, ReadFailureMessage(outcome), outcome.details);
      }
      report_run_->Finish();
      RequestClose();
      return;
    case ReportOutcomeKind::kCancelled:
      return;
    default:
      ShowConnectFailure(outcome);
      return;
  }
}

void Form1::ShowReportWritten() {
  if (ui::WMessageBoxOffering(this, ui::kMbOk | ui::kMbIconInformation, kInfoCaption,
                              std::string(kReportWrittenMessage) + build::kReportEmail + '.',
                              kCreateMailButton)) {
    SendReportByMail(*this, ReportMailDraft(datasource_name, desktop_path), mail_operations);
  }
}

void Form1::ShowConnectFailure(const ReportOutcome& outcome) {
  ShowError(this,
            ConnectFailureMessage(outcome, os::AnsiToUtf8ForShowing(ConnectName()).bytes(),
                                  build::kLoginTimeoutSeconds),
            outcome.details);
  textb_passwort->SetText("");
  // Disabling a pressed "Start" moved the focus on to the user name, all selected, and the
  // message box gave it back there: the new password would replace the name, in clear.
  textb_user->Deselect();
  textb_passwort->SetFocus();
}

}  // namespace quastor::app
