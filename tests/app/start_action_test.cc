// The Start action in-process against a real PostgreSQL through psqlODBC: the order of the
// whole run, a wrong password and the retry, and what a broken database or desktop does.
#include "app/application.h"
#include "app/form1.h"
#include "build_settings.h"
#include "gui_fixture.h"
#include "tests/support/test_support.h"
#include "ui/message_box.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace app = quastor::app;
namespace ui = quastor::ui;
using quastor::test::Button;
using quastor::test::Edit;
using quastor::test::GuiSandbox;
using quastor::test::Label;
using quastor::test::MessageRecorder;
using quastor::test::OdbcSandbox;
using quastor::test::PgServer;
using quastor::test::Window;

namespace {

constexpr const char kTables[] =
    "CREATE SCHEMA dba;"
    "CREATE TABLE dba.einstellungen (einstellung varchar(40), wert varchar(200));"
    "CREATE TABLE dba.konfiguration (bestellnr integer, installiert varchar(1),"
    "                                demo varchar(1), demoanzahl integer);"
    "INSERT INTO dba.einstellungen VALUES ('Version', '7.4.2'), ('Farbe', 'blau'),"
    "                                     ('Ort', 'Kassel');"
    "INSERT INTO dba.konfiguration VALUES (1020, 'N', 'J', 30), (1005, 'J', 'N', 0);";

constexpr const char kKonfigurationLines[] = "1005;J;N;0\n1020;N;J;30\n";

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The report text inside the file: everything after the digest line, line ends made bare.
QByteArray ReportTextOf(const QByteArray& file) {
  QByteArray text = file.mid(file.indexOf("\r\n") + 2);
  return text.replace("\r\n", "\n");
}

}  // namespace

class StartActionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    GuiSandbox::Instance();
    QVERIFY2(server_.ok(), server_.error().c_str());
    // One database and one data source for the whole program: the settings of a data source
    // that has been connected to once are not read again in this process, so a rewritten
    // odbc.ini would not reach the driver.
    database_ = quastor::test::UniqueName("start");
    user_ = quastor::test::UniqueName("user");
    QVERIFY(server_.CreateDatabase(database_));
    QVERIFY(server_.Exec("CREATE ROLE " + user_ + " LOGIN PASSWORD 'richtig';"));
    GuiSandbox::Instance().WriteUserOdbcIni(
        {OdbcSandbox::PostgresDsn("BrimselN", server_, database_)});
  }

  void cleanupTestCase() {
    server_.Exec("DROP DATABASE IF EXISTS " + database_ + "; DROP ROLE IF EXISTS " + user_ + ";");
  }

  void init() {
    QVERIFY(server_.Exec("DROP SCHEMA IF EXISTS dba CASCADE;", database_));
    QVERIFY(server_.Exec(kTables, database_));
    QVERIFY(server_.Exec("GRANT USAGE ON SCHEMA dba TO " + user_ +
                             ";"
                             "GRANT SELECT ON ALL TABLES IN SCHEMA dba TO " +
                             user_ + ";",
                         database_));
    GuiSandbox::Instance().SetDesktopExists(true);
    QFile::remove(ReportPath());
    recorder_ = std::make_unique<MessageRecorder>();
  }

  void cleanup() {
    app::DestroyMainForm();
    recorder_.reset();
  }

  void wholeRunInOrderAndEndsWithExitCodeZero() {
    struct AtMessage {
      bool file_written = false;
      bool connected = false;
      bool queries_open = false;
      quastor::test::ShownMessage message{};
    } at_message;
    ui::SetMessageOperation([&](const ui::WModelessDialog* owner, unsigned style,
                                const std::string& caption, const std::string& text) {
      app::Form1* form = app::main_form;
      at_message.file_written = QFile::exists(ReportPath());
      at_message.connected = form->transaction_1->IsConnected();
      at_message.queries_open =
          form->query_einstellungen->IsOpen() && form->query_konfiguration->IsOpen();
      at_message.message = {owner, style, QString::fromStdString(caption),
                            QString::fromStdString(text)};
      return ui::kIdOk;
    });

    bool closed_after_click = false;
    bool disconnected_after_click = false;
    bool form_open_after_click = false;
    app::ApplicationClass application;
    QTimer::singleShot(0, [&] {
      app::Form1* form = app::main_form;
      QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(user_));
      QTest::keyClicks(Edit(form->textb_passwort), "richtig");
      QTest::mouseClick(Button(form->cb_start), Qt::LeftButton);
      // The close is only requested: the handler has returned and the form is still there.
      closed_after_click =
          !form->query_einstellungen->IsOpen() && !form->query_konfiguration->IsOpen();
      disconnected_after_click = !form->transaction_1->IsConnected();
      form_open_after_click = form->HasWindow();
    });
    const int exit_code = application.RunEvents();

    QCOMPARE(exit_code, 0);
    QVERIFY2(at_message.file_written, "the file is written before the message");
    QVERIFY2(at_message.connected, "the connection stays open while the message is shown");
    QVERIFY(at_message.queries_open);
    QVERIFY(at_message.message.owner != nullptr);  // the form
    QCOMPARE(at_message.message.style, ui::kMbOk | ui::kMbIconInformation);
    QCOMPARE(at_message.message.caption, QStringLiteral("Quastor"));
    QCOMPARE(at_message.message.text, QString::fromUtf8(app::kReportWrittenMessage) +
                                          QString::fromUtf8(quastor::build::kReportEmail) + '.');
    QVERIFY(closed_after_click);
    QVERIFY(disconnected_after_click);
    QVERIFY(form_open_after_click);
    QVERIFY(app::main_form == nullptr);
    QCOMPARE(ReportTextOf(ReadFile(ReportPath())),
             QByteArray("brimseln\nVersion;7.4.2\nOrt;Kassel\n\n") + kKonfigurationLines);
  }

  void wrongPasswordThenRetry() {
    app::Form1* form = OpenForm();
    QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(user_));
    QTest::keyClicks(Edit(form->textb_passwort), "falsch");
    QTest::keyClick(Edit(form->textb_passwort), Qt::Key_Return);

    QCOMPARE(recorder_->messages().size(), size_t{1});
    const auto& failure = recorder_->messages()[0];
    QCOMPARE(failure.text, QString::fromUtf8(app::kConnectFailedMessage));
    QCOMPARE(failure.caption, QStringLiteral("Quastor - Fehler"));
    QCOMPARE(failure.style, ui::kMbOk | ui::kMbIconStop);
    QCOMPARE(failure.owner, form);
    QVERIFY(Edit(form->textb_passwort)->text().isEmpty());
    QCOMPARE(Edit(form->textb_user)->text(), QString::fromStdString(user_));
    QVERIFY(!Button(form->cb_start)->isEnabled());
    QVERIFY(!form->transaction_1->IsConnected());
    QVERIFY(!QFile::exists(ReportPath()));
    QCoreApplication::processEvents();
    QVERIFY(form->HasWindow());

    QTest::keyClicks(Edit(form->textb_passwort), "richtig");
    QVERIFY(Button(form->cb_start)->isEnabled());
    QTest::keyClick(Edit(form->textb_passwort), Qt::Key_Return);
    QCOMPARE(recorder_->messages().size(), size_t{2});
    QCOMPARE(recorder_->messages()[1].caption, QStringLiteral("Quastor"));
    QVERIFY(QFile::exists(ReportPath()));
    QTRY_VERIFY(!form->HasWindow());
  }

  void userNameGoesToTheDriverUnchanged() {
    // A role whose name has blanks around it, with a password of its own: it connects only
    // when nothing trims the name on the way.
    const std::string padded = " " + user_ + " ";
    QVERIFY(server_.Exec("CREATE ROLE \"" + padded +
                             "\" LOGIN PASSWORD 'gepolstert';"
                             "GRANT USAGE ON SCHEMA dba TO \"" +
                             padded +
                             "\";"
                             "GRANT SELECT ON ALL TABLES IN SCHEMA dba TO \"" +
                             padded + "\";",
                         database_));
    app::Form1* form = OpenForm();
    QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(padded));
    QTest::keyClicks(Edit(form->textb_passwort), "gepolstert");
    QTest::keyClick(Edit(form->textb_passwort), Qt::Key_Return);
    server_.Exec("DROP OWNED BY \"" + padded + "\"; DROP ROLE \"" + padded + "\";", database_);
    QCOMPARE(recorder_->messages().size(), size_t{1});
    QCOMPARE(recorder_->messages()[0].style, ui::kMbOk | ui::kMbIconInformation);
    QVERIFY(QFile::exists(ReportPath()));
  }

  void missingSettingsTableStillGivesTheReport() {
    QVERIFY(server_.Exec("DROP TABLE dba.einstellungen;", database_));
    app::Form1* form = OpenForm();
    QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(user_));
    QTest::keyClicks(Edit(form->textb_passwort), "richtig");
    QTest::mouseClick(Button(form->cb_start), Qt::LeftButton);
    QCOMPARE(recorder_->messages().size(), size_t{1});
    QCOMPARE(recorder_->messages()[0].style, ui::kMbOk | ui::kMbIconInformation);
    QCOMPARE(ReportTextOf(ReadFile(ReportPath())),
             QByteArray("brimseln\n\n") + kKonfigurationLines);
  }

  void desktopGoneBeforeWritingShowsTheFailureAndStillCloses() {
    app::Form1* form = OpenForm();
    GuiSandbox::Instance().SetDesktopExists(false);
    QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(user_));
    QTest::keyClicks(Edit(form->textb_passwort), "richtig");
    QTest::mouseClick(Button(form->cb_start), Qt::LeftButton);
    QCOMPARE(recorder_->messages().size(), size_t{1});
    QCOMPARE(recorder_->messages()[0].text, QString::fromUtf8(app::kReportFailedMessage));
    QCOMPARE(recorder_->messages()[0].style, ui::kMbOk | ui::kMbIconStop);
    QVERIFY(!QFile::exists(ReportPath()));
    QVERIFY(!form->transaction_1->IsConnected());
    QTRY_VERIFY(!form->HasWindow());
  }

 private:
  static QString ReportPath() { return GuiSandbox::Instance().desktop() + "/BRMSKonf.dat"; }

  app::Form1* OpenForm() {
    app::Form1* form = app::CreateMainForm();
    if (form != nullptr) {
      QApplication::setActiveWindow(Window(form));
      if (!QTest::qWaitForWindowActive(Window(form))) qWarning("form not active");
    }
    return form;
  }

  PgServer server_;
  std::string database_;
  std::string user_;
  std::unique_ptr<MessageRecorder> recorder_;
};

QTEST_MAIN(StartActionTest)
#include "start_action_test.moc"
