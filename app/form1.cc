#include "form1.h"

#include "application.h"
#include "build_settings.h"
#include "db/locator.h"
#include "db/statements.h"
#include "db/text.h"
#include "dialog_template.h"
#include "message_box.h"
#include "report/report_file.h"
#include "report/report_text.h"

#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace quastor::app {
namespace {

class PasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

QString FromUtf8(const char* text) { return QString::fromUtf8(text); }

// The text of a box as the driver gets it: up to its first NUL (a pasted NUL would cut the
// connect string short), in the locale's character set; nullopt when the locale cannot write
// it.
std::optional<std::string> TextForDriver(const QLineEdit& box) {
  const QString text = box.text();
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return db::WideToLocale((nul < 0 ? text : text.left(nul)).toStdWString());
}

// Shows the busy cursor while the program cannot react.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// The sizes a title bar and a task switcher use; every size given here is decoded and sent to
// the window system when the form is shown, so the large ones stay with the installed theme.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    icon.addFile(QStringLiteral(":/quastor/icons/quastor-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace

Form1::Form1() = default;

Form1::~Form1() {
  if (HasWindow()) DestroyWindow();
}

bool Form1::Form1_Create() {
  CentreOnWorkArea();

  transaction_1 = std::make_unique<db::WODBCTransaction>();
  query_einstellungen = std::make_unique<db::WQuery>();
  query_konfiguration = std::make_unique<db::WQuery>();

  // Decoding the icon takes longer than showing the form: it follows once the form is up.
  QMetaObject::invokeMethod(
      this, [this] { setWindowIcon(ProgramIcon()); }, Qt::QueuedConnection);
  setFont(DialogFont("MS Sans Serif", 8));
  setObjectName(QStringLiteral("Form1"));

  groupb_1 = AttachControl<QGroupBox>(102);
  label_header = AttachControl<QLabel>(104);
  label_user = AttachControl<QLabel>(106);
  textb_user = AttachControl<QLineEdit>(107);
  label_passwort = AttachControl<QLabel>(108);
  textb_passwort = AttachControl<QLineEdit>(109);
  cb_start = AttachControl<QPushButton>(110);

  SetUpDatabaseObjects();

  groupb_1->setObjectName(QStringLiteral("groupb_1"));
  label_header->setFont(DialogFont("MS Sans Serif", 8, true));
  label_header->setObjectName(QStringLiteral("label_header"));
  label_user->adjustSize();
  label_user->setObjectName(QStringLiteral("label_user"));
  // Screen readers name each box by its caption.
  label_user->setBuddy(textb_user);
  textb_user->setObjectName(QStringLiteral("textb_user"));
  label_passwort->adjustSize();
  label_passwort->setObjectName(QStringLiteral("label_passwort"));
  label_passwort->setBuddy(textb_passwort);
  password_style_ = std::make_unique<PasswordStyle>();
  textb_passwort->setStyle(password_style_.get());
  textb_passwort->setEchoMode(QLineEdit::Password);
  textb_passwort->setObjectName(QStringLiteral("textb_passwort"));
  cb_start->setDefault(true);
  cb_start->setAutoDefault(false);
  cb_start->setDown(false);
  cb_start->setObjectName(QStringLiteral("cb_start"));

  WireControlHandlers();
  SetTabOrder();

  const bool result = FindDatabase();
  // A close processed while a message of the search was shown has destroyed the window.
  if (HasWindow()) {
    show();
    // The window's frame is known only once it is shown: centre the whole window again.
    CentreOnWorkArea();
    textb_user->setFocus(Qt::OtherFocusReason);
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
  control_handlers_[0] =
      QObject::connect(textb_user, &QLineEdit::textChanged, this, [this] { textb_user_Change(); });
  control_handlers_[1] = QObject::connect(textb_passwort, &QLineEdit::textChanged, this,
                                          [this] { textb_passwort_Change(); });
  control_handlers_[2] =
      QObject::connect(cb_start, &QPushButton::clicked, this, [this] { cb_start_Click(); });
}

bool Form1::Form1_Close() {
  if (start_action_running_) return true;
  if (DestroyWindow() && main_form == this) {
    if (WApplication* application = WApplication::Current()) application->Quit(0);
  }
  return true;
}

bool Form1::Form1_Destroy() {
  for (const QMetaObject::Connection& handler : control_handlers_) QObject::disconnect(handler);
  if (query_einstellungen) query_einstellungen->Detach();
  if (query_konfiguration) query_konfiguration->Detach();
  if (transaction_1) transaction_1->Disconnect();

  transaction_1.reset();
  delete groupb_1;
  query_einstellungen.reset();
  delete label_header;
  query_konfiguration.reset();
  delete label_user;
  delete textb_user;
  delete label_passwort;
  delete textb_passwort;
  delete cb_start;
  groupb_1 = nullptr;
  label_header = nullptr;
  label_user = nullptr;
  textb_user = nullptr;
  label_passwort = nullptr;
  textb_passwort = nullptr;
  cb_start = nullptr;
  password_style_.reset();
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
  cb_start->setEnabled(!textb_user->text().isEmpty() && !textb_passwort->text().isEmpty());
}

bool Form1::FindDatabase() {
  std::string name = db::FindDataSourceInDriverManager(*transaction_1);
  if (!db::MatchesCandidate(name)) name = FindDataSourceInRegistry();
  if (db::MatchesCandidate(name)) {
    datasource_name = name;
  } else {
    WMessageBox(nullptr, kMbOk | kMbIconStop, FromUtf8(kErrorCaption),
                FromUtf8(kNoDataSourceMessage));
    RequestClose();
  }

  char path[db::kMaxPath];
  if (GetDesktopFolder(path)) {
    desktop_path = path;
  } else {
    WMessageBox(nullptr, kMbOk | kMbIconStop, FromUtf8(kErrorCaption), FromUtf8(kNoDesktopMessage));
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
    BusyCursor busy;
    written = report::WriteReportFileContent(desktop_path, report_text);
  }
  if (written) {
    WMessageBox(this, kMbOk | kMbIconInformation, FromUtf8(kInfoCaption),
                FromUtf8(kReportWrittenMessage) + FromUtf8(build::kReportEmail) + '.');
  } else {
    ShowReportFailedMessage();
  }
}

void Form1::ShowReportFailedMessage() {
  WMessageBox(this, kMbOk | kMbIconStop, FromUtf8(kErrorCaption), FromUtf8(kReportFailedMessage));
}

bool Form1::cb_start_Click() {
  start_action_running_ = true;
  cb_start->setEnabled(false);
  transaction_1->SetDataSourceName(datasource_name);
  const std::optional<std::string> user = TextForDriver(*textb_user);
  const std::optional<std::string> password = TextForDriver(*textb_passwort);

  bool connected = false;
  // A text that the locale cannot write is never sent in a changed form: it fails as a wrong
  // password does, without asking the driver.
  if (user && password) {
    transaction_1->SetUserID(*user);
    transaction_1->SetPassword(*password);
    BusyCursor busy;
    connected = transaction_1->Connect();
  }
  if (connected) {
    std::optional<std::string> report_text;
    {
      BusyCursor busy;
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
    WMessageBox(this, kMbOk | kMbIconStop, FromUtf8(kErrorCaption),
                FromUtf8(kConnectFailedMessage));
    textb_passwort->setText(QString());
    // Disabling a pressed "Start" moved the focus on to the user name, all selected, and the
    // message box gave it back there: the new password would replace the name, in clear.
    textb_user->deselect();
    textb_passwort->setFocus(Qt::OtherFocusReason);
  }
  start_action_running_ = false;
  return false;
}

}  // namespace quastor::app
