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

#include <optional>

namespace app = quastor::app;
namespace ui = quastor::ui;
using quastor::test::Button;
using quastor::test::Edit;
using quastor::test::GuiSandbox;
using quastor::test::Label;
using quastor::test::MessageRecorder;
using quastor::test::OdbcSandbox;
using quastor::test::OpenActiveMainForm;
using quastor::test::PgServer;
using quastor::test::Window;

namespace {

// The rows are chosen to show what the report does with them: 1020 is inserted before 1005, so the
// expected order has to come from sorting, and 'Farbe' is a setting that the report leaves out.
const std::string kTables =
    std::string(quastor::test::kBrimselTables) +
    "INSERT INTO dba.einstellungen VALUES ('Version', '7.4.2'), ('Farbe', 'blau'), ('Ort', "
    "'Kassel');"
    "INSERT INTO dba.konfiguration VALUES (1020, 'N', 'J', 30), (1005, 'J', 'N', 0);";

// The two dba.konfiguration rows of kTables as the report shows them, sorted by number. The line
// ends are bare because the tests compare after ReportTextOf.
constexpr const char kKonfigurationLines[] = "1005;J;N;0\n1020;N;J;30\n";

// An unreadable file gives an empty array, the same as an empty file, so a comparison of two
// results needs a further check that there is content.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The report text inside the file: everything after the digest line, line ends made bare.
QByteArray ReportTextOf(const QByteArray& file) {
  // With a digest of 32 characters, indexOf gives 32 and the text starts at byte 34. The digest
  // itself is dropped unchecked. Without any CRLF, indexOf gives -1 and only the first byte is cut
  // off.
  QByteArray text = file.mid(file.indexOf("\r\n") + 2);
  return text.replace("\r\n", "\n");
}

}  // namespace

// Runs the Start action by typing into the real form and clicking, then checks the messages, the
// report file and the state of the connection. The database and the role live as long as the
// class, while init rebuilds the schema, the desktop and the recorder before each test, so a test
// may damage the tables freely. Tests that need the exit code go through ApplicationClass and its
// event loop; the others open the form directly and must let events run before they can see it
// close.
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
    // A role belongs to the whole server and not to one database, so it gets a unique name as well
    // and has to be dropped separately.
    QVERIFY(server_.Exec("CREATE ROLE " + user_ + " LOGIN PASSWORD 'richtig';"));
  }

  void cleanupTestCase() {
    // The database goes first: PostgreSQL refuses to drop a role that still holds rights on
    // objects, and the grants made in init vanish with the database.
    server_.Exec("DROP DATABASE IF EXISTS " + database_ + "; DROP ROLE IF EXISTS " + user_ + ";");
  }

  void init() {
    // CASCADE also removes the views, the renamed table and the function that a data row of the
    // failure test left in the schema, and the grants on them.
    QVERIFY(server_.Exec("DROP SCHEMA IF EXISTS dba CASCADE;", database_));
    QVERIFY(server_.Exec(kTables, database_));
    // The rights went away with the old schema, so they are granted again, after the tables exist.
    QVERIFY(server_.Exec("GRANT USAGE ON SCHEMA dba TO " + user_ +
                             ";"
                             "GRANT SELECT ON ALL TABLES IN SCHEMA dba TO " +
                             user_ + ";",
                         database_));
    // Written before each test because the failure test can replace it with a data source of
    // another name.
    GuiSandbox::Instance().WriteUserOdbcIni(
        {OdbcSandbox::PostgresDsn("BrimselN", server_, database_)});
    // An earlier test may have taken the desktop away. The result of the removal below is ignored,
    // as there is often no report to remove.
    GuiSandbox::Instance().SetDesktopExists(true);
    QFile::remove(ReportPath());
    // A fresh recorder for each test, so that message indexes start at 0.
    recorder_ = std::make_unique<MessageRecorder>();
  }

  void cleanup() {
    recorder_.reset();
    // Settings made with ALTER ROLE belong to the role and survive the dropping of the schema.
    // Without the reset, the 100 ms timeout of one data row would apply to the logins of later
    // tests.
    server_.Exec("ALTER ROLE " + user_ + " RESET ALL;");
  }

  void wholeRunInOrderAndEndsWithExitCodeZero() {
    // The fields start as false, so the checks also fail if the message is never shown.
    struct AtMessage {
      bool file_written = false;
      bool connected = false;
      bool queries_open = false;
      quastor::test::ShownMessage message{};
    } at_message;
    app::ApplicationClass application;
    // The state has to be sampled while the message is up: once the handler goes on, it closes the
    // queries and the connection, and nothing would show that they had been open.
    const ui::MessageOperationScope state_at_message(
        [&](const ui::WModelessDialog* owner, unsigned style, const std::string& caption,
            const std::string& text, const std::string& details) {
          app::Form1* form = application.main_form();
          at_message.file_written = QFile::exists(ReportPath());
          at_message.connected = form->transaction_1()->IsConnected();
          at_message.queries_open =
              form->query_einstellungen()->IsOpen() && form->query_konfiguration()->IsOpen();
          at_message.message = {owner, style, QString::fromStdString(caption),
                                QString::fromStdString(text), QString::fromStdString(details)};
          // Answers the box at once, so that the handler continues without a user.
          return ui::kIdOk;
        });

    bool closed_after_click = false;
    bool disconnected_after_click = false;
    bool form_open_after_click = false;
    // The timer fires only when RunEvents turns the event loop, so the form is looked up inside
    // the lambda and not before. The results are kept in locals and checked after the loop,
    // because a failing QCOMPARE in the lambda would only leave the lambda.
    QTimer::singleShot(0, [&] {
      app::Form1* form = application.main_form();
      QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(user_));
      QTest::keyClicks(Edit(form->textb_passwort), "richtig");
      QTest::mouseClick(Button(form->cb_start), Qt::LeftButton);
      // The close is only requested: the handler has returned and the form is still there.
      closed_after_click =
          !form->query_einstellungen()->IsOpen() && !form->query_konfiguration()->IsOpen();
      disconnected_after_click = !form->transaction_1()->IsConnected();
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
    QVERIFY(application.main_form() == nullptr);
    // Version and Ort appear and Farbe does not; a blank line separates the settings from the
    // configuration rows.
    QCOMPARE(ReportTextOf(ReadFile(ReportPath())),
             QByteArray("brimseln\nVersion;7.4.2\nOrt;Kassel\n\n") + kKonfigurationLines);
  }

  // "E-Mail erstellen" in the success box: the mail program gets the report file itself on the
  // desktop, the maker's address and the data source; the form then ends as after OK.
  void createMailHandsTheWrittenReportOver() {
    std::vector<std::string> offered;
    // This scope takes the box that offers an extra button. Returning true makes the run go on to
    // the mail draft.
    const ui::OfferingMessageOperationScope offering_recorder(
        [&](const ui::WModelessDialog*, unsigned, const std::string&, const std::string& text,
            const std::string& extra) {
          offered.push_back(text + " [" + extra + "]");
          return true;
        });
    std::optional<quastor::os::MailDraft> handed;
    QByteArray attachment_bytes;
    app::ApplicationClass application;
    QTimer::singleShot(0, [&] {
      app::Form1* form = application.main_form();
      // Replaced before the click, so that no real mail program is started. The attachment is read
      // inside the call, which proves that the report is complete at the moment of the handover
      // and not just at the end.
      form->mail_operations.hand_to_mail_program = [&](const quastor::os::MailDraft& draft,
                                                       std::uintptr_t) {
        handed = draft;
        attachment_bytes = ReadFile(QString::fromStdString(draft.attachment_folder.bytes()) + '/' +
                                    QString::fromStdString(draft.attachment_name));
        return quastor::os::MailHandoff::kTaken;
      };
      form->mail_operations.show_file_in_folder = [](const quastor::os::NativePath&,
                                                     const std::string&) { return false; };
      QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(user_));
      QTest::keyClicks(Edit(form->textb_passwort), "richtig");
      QTest::mouseClick(Button(form->cb_start), Qt::LeftButton);
    });
    const int exit_code = application.RunEvents();

    QCOMPARE(exit_code, 0);
    QVERIFY(application.main_form() == nullptr);
    // The recorder joined text and button as "text [button]", so one comparison covers both, and
    // also that the box was offered exactly once.
    QCOMPARE(offered, std::vector<std::string>{std::string(app::kReportWrittenMessage) +
                                               quastor::build::kReportEmail + ". [" +
                                               app::kCreateMailButton + "]"});
    // The offering box does not pass through the ordinary message operation, so an entry here
    // would mean a second box.
    QVERIFY(recorder_->messages().empty());
    QVERIFY(handed.has_value());
    QCOMPARE(QString::fromStdString(handed->to.bytes()), QString(quastor::build::kReportEmail));
    QCOMPARE(QString::fromStdString(handed->subject.bytes()),
             QStringLiteral("Konfigurationsbericht (brimseln)"));
    QCOMPARE(QString::fromStdString(handed->attachment_folder.bytes()),
             GuiSandbox::Instance().desktop());
    QCOMPARE(attachment_bytes, ReadFile(ReportPath()));
    // Nine bytes are "brimseln" plus its line feed. The check also rules out that the comparison
    // above held only because both reads came back empty.
    QCOMPARE(ReportTextOf(attachment_bytes).left(9), QByteArray("brimseln\n"));
  }

  // Both attempts use the same form, so this also covers what the failed one leaves behind: the
  // user name stays, the password is cleared, and nothing is connected or written.
  void wrongPasswordThenRetry() {
    const auto form = OpenActiveMainForm();
    QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(user_));
    QTest::keyClicks(Edit(form->textb_passwort), "falsch");
    QTest::keyClick(Edit(form->textb_passwort), Qt::Key_Return);

    QCOMPARE(recorder_->messages().size(), size_t{1});
    // The reference is used only before the second attempt, which adds another message to the
    // list.
    const auto& failure = recorder_->messages()[0];
    QCOMPARE(failure.text, QString::fromUtf8(app::kConnectFailedMessage));
    QCOMPARE(failure.caption, QStringLiteral("Quastor - Fehler"));
    QCOMPARE(failure.style, ui::kMbOk | ui::kMbIconStop);
    QCOMPARE(failure.owner, form.get());
    QVERIFY(Edit(form->textb_passwort)->text().isEmpty());
    QCOMPARE(Edit(form->textb_user)->text(), QString::fromStdString(user_));
    // With the password field empty the button is disabled; typing a password below enables it
    // again.
    QVERIFY(!Button(form->cb_start)->isEnabled());
    QVERIFY(!form->transaction_1()->IsConnected());
    QVERIFY(!QFile::exists(ReportPath()));
    // A close is only requested and takes effect through the event loop, so pending events are run
    // first; otherwise the form would still be there even if a close had been asked for.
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
    // The double quotes keep the blanks as part of the role name. The grants of init went to the
    // other role, so this one needs its own.
    QVERIFY(server_.Exec("CREATE ROLE \"" + padded +
                             "\" LOGIN PASSWORD 'gepolstert';"
                             "GRANT USAGE ON SCHEMA dba TO \"" +
                             padded +
                             "\";"
                             "GRANT SELECT ON ALL TABLES IN SCHEMA dba TO \"" +
                             padded + "\";",
                         database_));
    const auto form = OpenActiveMainForm();
    QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(padded));
    QTest::keyClicks(Edit(form->textb_passwort), "gepolstert");
    QTest::keyClick(Edit(form->textb_passwort), Qt::Key_Return);
    // Cleaned up before the checks, because a failing check returns at once and would leave the
    // role on the server. DROP OWNED takes back the grants in this database, without which DROP
    // ROLE would be refused.
    server_.Exec("DROP OWNED BY \"" + padded + "\"; DROP ROLE \"" + padded + "\";", database_);
    QCOMPARE(recorder_->messages().size(), size_t{1});
    QCOMPARE(recorder_->messages()[0].style, ui::kMbOk | ui::kMbIconInformation);
    QVERIFY(QFile::exists(ReportPath()));
  }

  // A missing settings table counts as having no settings: the report keeps its blank line and the
  // configuration rows, and success is reported. Contrast this with the failures below, which
  // discard the new report.
  void missingSettingsTableStillGivesTheReport() {
    QVERIFY(server_.Exec("DROP TABLE dba.einstellungen;", database_));
    const auto form = OpenActiveMainForm();
    QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(user_));
    QTest::keyClicks(Edit(form->textb_passwort), "richtig");
    QTest::mouseClick(Button(form->cb_start), Qt::LeftButton);
    QCOMPARE(recorder_->messages().size(), size_t{1});
    QCOMPARE(recorder_->messages()[0].style, ui::kMbOk | ui::kMbIconInformation);
    QCOMPARE(ReportTextOf(ReadFile(ReportPath())),
             QByteArray("brimseln\n\n") + kKonfigurationLines);
  }

  // After the login the database fails in a way that would leave rows out. The report is
  // incomplete: the file-failure message, no success message, the old report kept byte for
  // byte, and the run still ends as a failed write does.
  void databaseFailureAfterTheLoginKeepsTheOldReport_data() {
    QTest::addColumn<QString>("setup");  // as superuser in the database; %USER% is the role
    QTest::addColumn<bool>("fetchAsItGoes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("message");
    // Builds the expected text for a failure at the second query, which reads dba.konfiguration;
    // only the kind differs between the rows that use it.
    const auto read_failure = [](app::ReportOutcomeKind kind) {
      return QString::fromStdString(
          app::ReadFailureMessage(app::ReportOutcome(kind, "", "Konfiguration")));
    };
    // dba.konfiguration becomes a view over 1000 rows read in the index's order, so that the
    // server computes each row only when the cursor fetches it; reading row 500 ends the
    // session, as an administrator or a restarting server would.
    QTest::newRow("session terminated while reading")
        << "ALTER TABLE dba.konfiguration RENAME TO zeilen;"
           "INSERT INTO dba.zeilen SELECT i, 'J', 'N', i FROM generate_series(2000, 2999) AS i;"
           "CREATE INDEX ON dba.zeilen (bestellnr);"
           "CREATE FUNCTION dba.bis_500(n integer) RETURNS integer LANGUAGE plpgsql VOLATILE AS"
           " $$ BEGIN IF n = 2500 THEN PERFORM pg_terminate_backend(pg_backend_pid());"
           " PERFORM pg_sleep(1); END IF; RETURN n; END $$;"
           "CREATE VIEW dba.konfiguration AS SELECT bestellnr, installiert, demo,"
           " dba.bis_500(demoanzahl) AS demoanzahl FROM dba.zeilen;"
           "GRANT SELECT ON dba.konfiguration TO %USER%;"
           "ALTER ROLE %USER% SET enable_sort = off;"
        << true << QString() << read_failure(app::ReportOutcomeKind::kConnectionLost);
    // The view sleeps 500 ms against a limit of 100 ms, so the server cancels the statement but
    // keeps the session. That is why the outcome is an ended statement and not a lost connection.
    QTest::newRow("statement timeout of the role")
        << "ALTER TABLE dba.konfiguration RENAME TO zeilen;"
           "CREATE VIEW dba.konfiguration AS SELECT z.* FROM dba.zeilen z, pg_sleep(0.5);"
           "GRANT SELECT ON dba.konfiguration TO %USER%;"
           "ALTER ROLE %USER% SET statement_timeout = '100ms';"
        << false << QString() << read_failure(app::ReportOutcomeKind::kStatementEnded);
    // ISO-8859-1 has no euro sign, so the server cannot convert this value for the session. The
    // row goes into dba.einstellungen, so here it is the first query that fails.
    QTest::newRow("text the session encoding cannot hold")
        << "INSERT INTO dba.einstellungen VALUES ('Firma', 'Kosten 5 €');" << false
        << "de_DE.ISO-8859-1" << QString::fromUtf8(app::kReadIncompleteMessage);
    // Takes back what init granted on this one table: the login and the settings query still work,
    // and the refusal comes at the second query.
    QTest::newRow("no right to read a table")
        << "REVOKE SELECT ON dba.konfiguration FROM %USER%;" << false << QString()
        << read_failure(app::ReportOutcomeKind::kReadDenied);
  }

  // Runs once for each data row, with init and cleanup around each run. The order of the
  // preparation matters: role settings, data source and locale must be in place before the login,
  // since a session takes them up when it starts.
  void databaseFailureAfterTheLoginKeepsTheOldReport() {
    QFETCH(QString, setup);
    QFETCH(bool, fetchAsItGoes);
    QFETCH(QString, locale);
    QFETCH(QString, message);
    QVERIFY(server_.Exec(setup.replace("%USER%", QString::fromStdString(user_)).toStdString(),
                         database_));
    if (fetchAsItGoes) {
      // The other name the program looks for, so that these settings reach the driver.
      quastor::test::DsnSection dsn = OdbcSandbox::PostgresDsn("brimsel.db", server_, database_);
      // Makes the driver read through a cursor, ten rows at a time, instead of taking the whole
      // result at once. Rows 1005, 1020 and 2000 to 2499 make 502, so number 2500 is the 503rd row
      // and falls into the 51st fetch, well after rows have reached the program.
      dsn.keys.push_back({"UseDeclareFetch", "1"});
      dsn.keys.push_back({"Fetch", "10"});
      // The list holds this section alone, without BrimselN, so that the program has to settle for
      // the other name.
      GuiSandbox::Instance().WriteUserOdbcIni({dsn});
    }
    // Set only for the row that names a locale; the scope ends with this function, so the next row
    // does not inherit it.
    std::optional<quastor::test::ScopedEnv> latin1;
    if (!locale.isEmpty()) latin1.emplace("LC_ALL", locale.toStdString());
    const QByteArray old_report = "0123456789abcdef0123456789abcdef\r\nbrimseln\r\nalt\r\n";
    QVERIFY(quastor::test::WriteFile(ReportPath().toStdString(), old_report.toStdString()));

    const auto form = OpenActiveMainForm();
    QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(user_));
    QTest::keyClicks(Edit(form->textb_passwort), "richtig");
    QTest::mouseClick(Button(form->cb_start), Qt::LeftButton);

    // The count comes first because a failing QCOMPARE returns, which keeps the accesses to
    // element 0 below from reading an empty list.
    QCOMPARE(recorder_->messages().size(), size_t{1});
    QCOMPARE(recorder_->messages()[0].text, message);
    QCOMPARE(recorder_->messages()[0].style, ui::kMbOk | ui::kMbIconStop);
    QCOMPARE(recorder_->messages()[0].owner, form.get());
    // The driver's own words for support, under the call that failed.
    QVERIFY2(recorder_->messages()[0].details.startsWith("Lesen der Tabelle DBA."),
             qPrintable(recorder_->messages()[0].details));
    // The first line names the call; the driver's diagnostics follow on a new line and begin with
    // a bracket.
    QVERIFY2(recorder_->messages()[0].details.contains("\n["),
             qPrintable(recorder_->messages()[0].details));
    // The session that ends while the cursors are read fails a fetch after rows had come (both
    // cursors share the session); the others fail the statement itself.
    QCOMPARE(form->query_einstellungen()->ReadFailed() || form->query_konfiguration()->ReadFailed(),
             fetchAsItGoes);
    QCOMPARE(ReadFile(ReportPath()), old_report);
    // With hidden files included, this shows that the abandoned run left no partial file next to
    // the old report.
    QCOMPARE(QDir(GuiSandbox::Instance().desktop()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"BRMSKonf.dat"});
    QVERIFY(!form->query_einstellungen()->IsOpen());
    QVERIFY(!form->query_konfiguration()->IsOpen());
    QVERIFY(!form->transaction_1()->IsConnected());
    QTRY_VERIFY(!form->HasWindow());
  }

  void desktopGoneBeforeWritingShowsTheFailureAndStillCloses() {
    const auto form = OpenActiveMainForm();
    // Removed only after the form is open, so the form still has the path of a folder that no
    // longer exists. The database part of the run succeeds and only the writing fails.
    GuiSandbox::Instance().SetDesktopExists(false);
    QTest::keyClicks(Edit(form->textb_user), QString::fromStdString(user_));
    QTest::keyClicks(Edit(form->textb_passwort), "richtig");
    QTest::mouseClick(Button(form->cb_start), Qt::LeftButton);
    QCOMPARE(recorder_->messages().size(), size_t{1});
    QCOMPARE(recorder_->messages()[0].text,
             QString::fromStdString(app::WriteFailureMessage(
                 quastor::report::WriteFault::kFolderMissing, form->desktop_path)));
    // The specific text for a missing folder begins with the general failure message.
    QVERIFY(recorder_->messages()[0].text.startsWith(QString::fromUtf8(app::kReportFailedMessage)));
    // The details end with the file's path and the system's own error text.
    QVERIFY2(recorder_->messages()[0].details.endsWith("BRMSKonf.dat':\nNo such file or directory"),
             qPrintable(recorder_->messages()[0].details));
    QCOMPARE(recorder_->messages()[0].style, ui::kMbOk | ui::kMbIconStop);
    QVERIFY(!QFile::exists(ReportPath()));
    QVERIFY(!form->transaction_1()->IsConnected());
    // The close is carried out by the event loop, which this macro keeps running until the window
    // is gone or its time is up.
    QTRY_VERIFY(!form->HasWindow());
  }

 private:
  static QString ReportPath() { return GuiSandbox::Instance().desktop() + "/BRMSKonf.dat"; }

  // Built together with the class, before any slot runs; initTestCase checks whether that worked.
  PgServer server_;
  std::string database_;
  std::string user_;
  // Holds a recorder only between init and cleanup.
  std::unique_ptr<MessageRecorder> recorder_;
};

QTEST_MAIN(StartActionTest)
#include "start_action_test.moc"
