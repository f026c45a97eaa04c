// What the two boxes hand on, in-process against a real PostgreSQL through psqlODBC: where the
// focus is after a failed Start, however "Start" was pressed; the typed texts in the locale's
// character set, never replaced; the text read from a box ending at its first NUL.
#include "app/form1.h"
#include "build_settings.h"
#include "gui_fixture.h"
#include "os/encoded_text.h"
#include "tests/support/test_support.h"
#include "ui/message_box.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <optional>
#include <string>

namespace app = quastor::app;
namespace ui = quastor::ui;
namespace os = quastor::os;
using quastor::test::Button;
using quastor::test::Edit;
using quastor::test::GuiSandbox;
using quastor::test::Label;
using quastor::test::MessageRecorder;
using quastor::test::OdbcSandbox;
using quastor::test::OpenActiveMainForm;
using quastor::test::PgServer;
using quastor::test::ScopedLocale;
using quastor::test::Window;

namespace {

constexpr const char kLatin1Locale[] = "de_DE.ISO-8859-1";

// Types into the widget with the keyboard focus, as a person would; any character, one key
// event each.
void Type(const QString& text) {
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
  }
}

void PressKey(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

// The user name, Tab, the password: focus ends in the password box.
void TypeLogin(const QString& user, const QString& password) {
  Type(user);
  PressKey(Qt::Key_Tab);
  Type(password);
}

// How "Start" is pressed.
enum class Press { kReturnInPassword, kMouseClick, kSpaceOnButton };

void PressStart(app::Form1& form, Press press) {
  switch (press) {
    case Press::kReturnInPassword:
      PressKey(Qt::Key_Return);
      break;
    case Press::kMouseClick:
      QTest::mouseClick(Button(form.cb_start), Qt::LeftButton);
      break;
    case Press::kSpaceOnButton:
      PressKey(Qt::Key_Tab);
      PressKey(Qt::Key_Space);
      break;
  }
}

}  // namespace

class InputTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    GuiSandbox::Instance();
    QVERIFY2(server_.ok(), server_.error().c_str());
    database_ = quastor::test::UniqueName("input");
    QVERIFY(server_.CreateDatabase(database_));
    QVERIFY(server_.Exec(quastor::test::kBrimselTables, database_));
    // A Latin-1 locale of the test's own, so that nothing on the machine is changed.
    QVERIFY(locales_.isValid());
    QCOMPARE(QProcess::execute("localedef", {"-i", "de_DE", "-f", "ISO-8859-1",
                                             locales_.path() + "/" + kLatin1Locale}),
             0);
    qputenv("LOCPATH", locales_.path().toLocal8Bit());
  }

  void cleanupTestCase() {
    server_.Exec("DROP DATABASE IF EXISTS " + database_ + ";");
    for (const std::string& role : roles_) server_.Exec("DROP ROLE IF EXISTS \"" + role + "\";");
  }

  void init() {
    GuiSandbox::Instance().WriteUserOdbcIni(
        {OdbcSandbox::PostgresDsn("BrimselN", server_, database_)});
    QFile::remove(ReportPath());
    recorder_ = std::make_unique<MessageRecorder>();
  }

  void cleanup() { recorder_.reset(); }

  // Disabling the pressed button moves the focus on, to the user name with its text
  // selected; the next password would replace the name, in clear.
  void focusInTheEmptiedPasswordBoxAfterAFailedStart_data() {
    QTest::addColumn<Press>("press");
    QTest::newRow("Return in the password box") << Press::kReturnInPassword;
    QTest::newRow("mouse click") << Press::kMouseClick;
    QTest::newRow("Space on the button") << Press::kSpaceOnButton;
  }
  void focusInTheEmptiedPasswordBoxAfterAFailedStart() {
    QFETCH(Press, press);
    const std::string user = CreateRole("richtig");
    const auto form = OpenActiveMainForm();
    TypeLogin(QString::fromStdString(user), "falsch");
    QCOMPARE(QApplication::focusWidget(), Edit(form->textb_passwort));
    PressStart(*form, press);

    QCOMPARE(recorder_->messages().size(), size_t{1});
    QCOMPARE(recorder_->messages()[0].text, QString::fromUtf8(app::kConnectFailedMessage));
    QCOMPARE(QApplication::focusWidget(), Edit(form->textb_passwort));
    QVERIFY(Edit(form->textb_passwort)->text().isEmpty());
    QCOMPARE(Edit(form->textb_user)->text(), QString::fromStdString(user));
    QVERIFY(!Edit(form->textb_user)->hasSelectedText());

    // The next password, typed wherever the focus is, runs the report.
    Type("richtig");
    PressKey(Qt::Key_Return);
    QCOMPARE(recorder_->messages().size(), size_t{2});
    QCOMPARE(recorder_->messages()[1].caption, QStringLiteral("Quastor"));
    QVERIFY(QFile::exists(ReportPath()));
  }

  // Two different typed texts never reach the server as the same bytes. The C locale counts
  // as UTF-8; a NUL (pasted) ends the text read from a box.
  void typedTextReachesTheServerUnreplaced_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("role_password");
    QTest::addColumn<QString>("user_tail");
    QTest::addColumn<QString>("typed_password");
    QTest::addColumn<bool>("connects");
    const QString umlaut = QString::fromUtf8("p\u00E4sswort");
    const QString nul(QChar(u'\0'));
    QTest::newRow("C: a replaced umlaut is not a question mark")
        << QByteArray("C") << QStringLiteral("p?sswort") << QString() << umlaut << false;
    QTest::newRow("C: an umlaut is UTF-8")
        << QByteArray("C") << umlaut << QString() << umlaut << true;
    QTest::newRow("POSIX: the euro sign is UTF-8")
        << QByteArray("POSIX") << QString::fromUtf8("p\u20ACsswort") << QString()
        << QString::fromUtf8("p\u20ACsswort") << true;
    QTest::newRow("NUL in the password ends it")
        << QByteArray("C.UTF-8") << QStringLiteral("richtig") << QString()
        << QStringLiteral("richtig") + nul + "rest" << true;
    QTest::newRow("NUL in the user name ends it")
        << QByteArray("C.UTF-8") << QStringLiteral("richtig") << nul + "rest"
        << QStringLiteral("richtig") << true;
  }
  void typedTextReachesTheServerUnreplaced() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, role_password);
    QFETCH(QString, user_tail);
    QFETCH(QString, typed_password);
    QFETCH(bool, connects);
    const std::string user = CreateRole(role_password.toStdString());
    ScopedLocale scoped(locale.constData());
    QVERIFY(scoped.ok());
    const auto form = OpenActiveMainForm();
    // Inserted as a paste would: a NUL is kept in the box.
    Edit(form->textb_user)->insert(QString::fromStdString(user) + user_tail);
    Edit(form->textb_passwort)->insert(typed_password);
    QCOMPARE(Edit(form->textb_passwort)->text(), typed_password);
    QTest::mouseClick(Button(form->cb_start), Qt::LeftButton);

    QCOMPARE(recorder_->messages().size(), size_t{1});
    QCOMPARE(recorder_->messages()[0].text,
             connects ? QString::fromUtf8(app::kReportWrittenMessage) +
                            QString::fromUtf8(quastor::build::kReportEmail) + '.'
                      : QString::fromUtf8(app::kConnectFailedMessage));
    QCOMPARE(QFile::exists(ReportPath()), connects);
  }

  // "€" has no Latin-1 byte: no replaced text is sent. The data source is a SQLite file, which
  // takes any user and password, so any attempt to connect would have got past the login.
  void unwritableCharacterTakesTheFailurePathWithoutConnecting() {
    quastor::test::TempDir folder;
    const std::string file = folder.File("brimsel.sqlite");
    QVERIFY(quastor::test::WriteFile(file, ""));
    GuiSandbox::Instance().WriteUserOdbcIni({OdbcSandbox::SqliteDsn("brimsel.db", file)});
    ScopedLocale scoped(kLatin1Locale);
    QVERIFY(scoped.ok());
    const auto form = OpenActiveMainForm();
    QCOMPARE(form->datasource_name.bytes(), std::string("brimsel.db"));
    TypeLogin("dba", QString::fromUtf8("p\u20ACsswort"));
    PressKey(Qt::Key_Return);

    QCOMPARE(recorder_->messages().size(), size_t{1});
    QCOMPARE(recorder_->messages()[0].text, QString::fromUtf8(app::kConnectFailedMessage));
    QVERIFY(Edit(form->textb_passwort)->text().isEmpty());
    QVERIFY(!Button(form->cb_start)->isEnabled());
    QVERIFY(!form->transaction_1()->IsConnected());
    QVERIFY(!QFile::exists(ReportPath()));

    // A text the locale can write still goes through: the login succeeds, and the empty file's
    // missing tables (which this driver reports like any other failure) then fail the report.
    Type(QString::fromUtf8("p\u00E4sswort"));
    PressKey(Qt::Key_Return);
    QCOMPARE(recorder_->messages().size(), size_t{2});
    QCOMPARE(recorder_->messages()[1].text, QString::fromUtf8(app::kReadIncompleteMessage));
  }

  void conversionInALatin1Locale() {
    ScopedLocale scoped(kLatin1Locale);
    QVERIFY(scoped.ok());
    QCOMPARE(os::WideToAnsi(L"p\u00E4sswort"), std::optional(os::AnsiText("p\xE4sswort")));
    QCOMPARE(os::WideToAnsi(L"p\u20ACsswort"), std::nullopt);
  }

 private:
  static QString ReportPath() { return GuiSandbox::Instance().desktop() + "/BRMSKonf.dat"; }

  // A login role that may read both tables; dropped at the end.
  std::string CreateRole(const std::string& password) {
    const std::string role = quastor::test::UniqueName("role");
    std::string quoted;
    for (char c : password) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    if (!server_.Exec("SET client_encoding TO 'UTF8';"
                      "CREATE ROLE \"" +
                          role + "\" LOGIN PASSWORD '" + quoted +
                          "';"
                          "GRANT USAGE ON SCHEMA dba TO \"" +
                          role +
                          "\";"
                          "GRANT SELECT ON ALL TABLES IN SCHEMA dba TO \"" +
                          role + "\";",
                      database_)) {
      qFatal("cannot create role %s", role.c_str());
    }
    roles_.push_back(role);
    return role;
  }

  PgServer server_;
  QTemporaryDir locales_;
  std::string database_;
  std::vector<std::string> roles_;
  std::unique_ptr<MessageRecorder> recorder_;
};

QTEST_MAIN(InputTest)
#include "input_test.moc"
