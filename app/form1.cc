#include "form1.h"

#include "application.h"
#include "build_settings.h"
#include "db/locator.h"
#include "db/statements.h"
#include "form1_template.h"
#include "report/report_file.h"
#include "report/report_text.h"
#include "ui/message_box.h"
#include "ui/platform.h"

#include <optional>

namespace quastor::app {
namespace {

const ui::WFont kFormFont{"MS Sans Serif", 8, false};
const ui::WFont kHeaderFont{"MS Sans Serif", 8, true};

// An error message; during the form's creation it has no owner.
void ShowError(const ui::WModelessDialog* owner, const char* text) {
  ui::WMessageBox(owner, ui::kMbOk | ui::kMbIconStop, kErrorCaption, text);
}

}  // namespace

Form1::Form1() = default;

Form1::~Form1() {
  if (HasWindow()) DestroyWindow();
}

bool Form1::Form1_Create() {
  CentreOnWorkArea();

  transaction_1 = std::make_unique<db::WODBCTransaction>();
  groupb_1 = std::make_unique<ui::WGroupBox>();
  query_einstellungen = std::make_unique<db::WQuery>();
  label_header = std::make_unique<ui::WLabel>();
  query_konfiguration = std::make_unique<db::WQuery>();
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

void Form1::SetUpDatabaseObjects() {
  transaction_1->SetUpODBC();
  transaction_1->SetAccessModeReadOnly();
  transaction_1->SetDataSourceName("BrimselN");
  transaction_1->SetDriverCompletion(SQL_DRIVER_NOPROMPT);
  transaction_1->SetPassword(build::kInitialPassword);
  transaction_1->SetUserID("dba");

  const std::pair<db::WQuery*, const char*> queries[] = {
      {query_einstellungen.get(), db::kEinstellungenSQL},
      {query_konfiguration.get(), db::kKonfigurationSQL},
  };
  for (const auto& [query, sql] : queries) {
    query->Bind(*transaction_1);
    query->SetPrepare(true);
    query->SetCursorType(SQL_CURSOR_STATIC);
    query->SetSQL(sql);
  }
}

void Form1::WireControlHandlers() {
  control_handlers_[0] = textb_user->ChangeEvent.Add([this] { return textb_user_Change(); });
  control_handlers_[1] =
      textb_passwort->ChangeEvent.Add([this] { return textb_passwort_Change(); });
  control_handlers_[2] = cb_start->ClickEvent.Add([this] { return cb_start_Click(); });
}

bool Form1::Form1_Close() {
  if (start_action_running_) return true;
  if (DestroyWindow() && main_form == this) {
    if (ui::WApplication* application = ui::WApplication::Current()) application->Quit(0);
  }
  return true;
}

bool Form1::Form1_Destroy() {
  if (textb_user) textb_user->ChangeEvent.Remove(control_handlers_[0]);
  if (textb_passwort) textb_passwort->ChangeEvent.Remove(control_handlers_[1]);
  if (cb_start) cb_start->ClickEvent.Remove(control_handlers_[2]);
  if (query_einstellungen) query_einstellungen->Detach();
  if (query_konfiguration) query_konfiguration->Detach();
  if (transaction_1) transaction_1->Disconnect();

  transaction_1.reset();
  groupb_1.reset();
  query_einstellungen.reset();
  label_header.reset();
  query_konfiguration.reset();
  label_user.reset();
  textb_user.reset();
  label_passwort.reset();
  textb_passwort.reset();
  cb_start.reset();
  return false;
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
  // Only the lengths count: a single blank is text, nothing is trimmed.
  cb_start->Enable(textb_user->TextLength() != 0 && textb_passwort->TextLength() != 0);
}

bool Form1::FindDatabase() {
  std::string name = db::FindDataSourceInDriverManager(*transaction_1);
  if (!db::MatchesCandidate(name)) name = FindDataSourceInRegistry();
  if (db::MatchesCandidate(name)) {
    datasource_name = name;
  } else {
    ShowError(nullptr, kNoDataSourceMessage);
    RequestClose();
  }

  char path[db::kMaxPath];
  if (GetDesktopFolder(path)) {
    desktop_path = path;
  } else {
    ShowError(nullptr, kNoDesktopMessage);
    RequestClose();
  }
  return false;
}

std::string Form1::FindDataSourceInRegistry() { return db::FindDataSourceInRegistry(); }

bool Form1::GetDesktopFolder(char (&buffer)[db::kMaxPath]) { return db::GetDesktopFolder(buffer); }

std::optional<std::string> Form1::BuildReportText() {
  return report::BuildReportText(*query_einstellungen, *query_konfiguration);
}

void Form1::WriteReportFile(const std::string& report_text) {
  bool written = false;
  {
    ui::BusyCursor busy;
    written = report::WriteReportFileContent(desktop_path, report_text);
  }
  if (written) {
    ui::WMessageBox(this, ui::kMbOk | ui::kMbIconInformation, kInfoCaption,
                    std::string(kReportWrittenMessage) + build::kReportEmail + '.');
  } else {
    ShowReportFailedMessage();
  }
}

void Form1::ShowReportFailedMessage() { ShowError(this, kReportFailedMessage); }

bool Form1::cb_start_Click() {
  start_action_running_ = true;
  cb_start->Enable(false);
  transaction_1->SetDataSourceName(datasource_name);
  const std::optional<std::string> user = textb_user->Text();
  const std::optional<std::string> password = textb_passwort->Text();

  bool connected = false;
  // A text that the locale cannot write is never sent in a changed form: it fails as a wrong
  // password does, without asking the driver.
  if (user && password) {
    transaction_1->SetUserID(*user);
    transaction_1->SetPassword(*password);
    ui::BusyCursor busy;
    connected = transaction_1->Connect();
  }
  if (connected) {
    std::optional<std::string> report_text;
    {
      ui::BusyCursor busy;
      // What Open returns is judged while the lines are built: a missing table gives no
      // lines, any other failure makes the report incomplete.
      query_einstellungen->Open();
      query_konfiguration->Open();
      if (std::optional<std::string> lines = BuildReportText()) {
        report_text = datasource_name + "\n";
        *report_text += *lines;
      }
    }
    // An incomplete report is never written: an existing one stays as it was.
    if (report_text) {
      WriteReportFile(*report_text);
    } else {
      ShowReportFailedMessage();
    }
    query_einstellungen->Close();
    query_konfiguration->Close();
    transaction_1->Disconnect();
    RequestClose();
  } else {
    ShowError(this, kConnectFailedMessage);
    textb_passwort->SetText("");
    // Disabling a pressed "Start" moved the focus on to the user name, all selected, and the
    // message box gave it back there: the new password would replace the name, in clear.
    textb_user->Deselect();
    textb_passwort->SetFocus();
  }
  start_action_running_ = false;
  return false;
}

}  // namespace quastor::app
