// The Start action when the server stops after the login, on a private PostgreSQL cluster of
// its own, so that stopping it disturbs no other test.
//
// To stop it at the right moment, a second session holds a lock on dba.einstellungen: the
// program's first query waits for it right after the login, and the server is stopped once the
// program's session is seen waiting. Both queries then meet a server that is gone.
#include "app/form1.h"
#include "gui_fixture.h"
#include "tests/support/test_support.h"
#include "ui/message_box.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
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
using quastor::test::PgServer;
using quastor::test::Window;

// The one test plays three parties against each other: the form in this process, a psql session
// that holds the table lock, and a bash process that watches for the blocked login and then stops
// the cluster. initTestCase starts the cluster and fills it, and the test itself has it stopped,
// so a second test in this class would find no server.
class StartActionServerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    GuiSandbox::Instance();
    QVERIFY(!state_.path().empty());
    QCOMPARE(Cluster("start"), 0);
    // Both members are optional because they can be built only now: the cluster must be running
    // and the variable set before PgServer is constructed.
    pg_state_.emplace("QUASTOR_TEST_PG_STATE", state_.path());
    server_.emplace();
    QVERIFY2(server_->ok(), server_->error().c_str());
    QVERIFY(server_->CreateDatabase("brimsel"));
    // GRANT ON ALL TABLES covers only tables that exist at that moment, so it follows the CREATE
    // statements.
    QVERIFY(server_->Exec(std::string("CREATE ROLE anwender LOGIN PASSWORD 'richtig';") +
                              quastor::test::kBrimselTables +
                              "INSERT INTO dba.einstellungen VALUES ('Version', '7.4.2');"
                              "INSERT INTO dba.konfiguration VALUES (1005, 'J', 'N', 0);"
                              "GRANT USAGE ON SCHEMA dba TO anwender;"
                              "GRANT SELECT ON ALL TABLES IN SCHEMA dba TO anwender;",
                          "brimsel"));
    GuiSandbox::Instance().WriteUserOdbcIni(
        {OdbcSandbox::PostgresDsn("BrimselN", *server_, "brimsel")});
  }

  void cleanupTestCase() {
    // A check that fails in the test leaves at once, so either process may still be running here.
    for (QProcess* process : {&lock_holder_, &watcher_}) {
      process->kill();
      process->waitForFinished();
    }
    // The watcher has normally stopped the cluster already, so the result is ignored; this call
    // matters when the test left early.
    Cluster("stop");
  }

  void serverStoppedAfterTheLoginKeepsTheOldReport() {
    MessageRecorder recorder;
    const QString report = GuiSandbox::Instance().desktop() + "/BRMSKonf.dat";
    const QByteArray old_report = "0123456789abcdef0123456789abcdef\r\nbrimseln\r\nalt\r\n";
    QVERIFY(quastor::test::WriteFile(report.toStdString(), old_report.toStdString()));

    lock_holder_.setProcessEnvironment(PsqlEnvironment());
    lock_holder_.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", "brimsel"});
    QVERIFY(lock_holder_.waitForStarted());
    // The transaction is never committed and psql's input stays open, so the lock lasts as long as
    // the session. ACCESS EXCLUSIVE blocks even a plain SELECT. With ON_ERROR_STOP a failed LOCK
    // ends psql before the echo, so reading "locked" proves that the lock is held.
    lock_holder_.write(
        "BEGIN; LOCK TABLE dba.einstellungen IN ACCESS EXCLUSIVE MODE;\n"
        "\\echo locked\n");
    QVERIFY(lock_holder_.waitForReadyRead(30000));
    QCOMPARE(lock_holder_.readLine().trimmed(), QByteArray("locked"));

    watcher_.setProcessEnvironment(PsqlEnvironment());
    // This has to be a separate process, since the click below blocks the test until the queries
    // have failed. The word "watcher" becomes $0, the script $1 and the state folder $2.
    watcher_.start("bash", {"-c",
                            "until psql -X -tA -d brimsel -c \"SELECT 1 FROM pg_stat_activity"
                            " WHERE usename = 'anwender' AND wait_event_type = 'Lock'\" |"
                            " grep -q 1; do sleep 0.05; done; bash \"$1\" stop \"$2\"",
                            "watcher", ClusterScript(), QString::fromStdString(state_.path())});
    QVERIFY(watcher_.waitForStarted());

    auto form = std::make_unique<app::Form1>();
    QVERIFY(form->Create("ID_Form1"));
    QTest::keyClicks(Edit(form->textb_user), "anwender");
    QTest::keyClicks(Edit(form->textb_passwort), "richtig");
    QTest::mouseClick(Button(form->cb_start), Qt::LeftButton);

    QVERIFY(watcher_.waitForFinished(30000));
    // The exit code is that of the stop command, the last one in the script.
    QCOMPARE(watcher_.exitCode(), 0);
    QCOMPARE(recorder.messages().size(), size_t{1});
    QCOMPARE(recorder.messages()[0].text,
             QString::fromStdString(app::ReadFailureMessage(app::ReportOutcome(
                 app::ReportOutcomeKind::kConnectionLost, "", "Einstellungen"))));
    QCOMPARE(recorder.messages()[0].style, ui::kMbOk | ui::kMbIconStop);
    QCOMPARE(ReadFile(report), old_report);
    // Hidden files are listed too, so that a leftover with a leading dot would fail the
    // comparison.
    QCOMPARE(QDir(GuiSandbox::Instance().desktop()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"BRMSKonf.dat"});
    QVERIFY(!form->transaction_1()->IsConnected());
    QTRY_VERIFY(!form->HasWindow());
  }

 private:
  static QString ClusterScript() {
    return qEnvironmentVariable("QUASTOR_SOURCE_DIR") + "/tests/support/pg_cluster.sh";
  }

  int Cluster(const char* action) {
    return QProcess::execute("bash",
                             {ClusterScript(), action, QString::fromStdString(state_.path())});
  }

  // Starts from the system environment so that PATH still finds psql. It dereferences server_, so
  // it may be called only after initTestCase has filled it.
  QProcessEnvironment PsqlEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PGHOST", QString::fromStdString(server_->host()));
    environment.insert("PGPORT", QString::fromStdString(server_->port()));
    environment.insert("PGUSER", QString::fromStdString(server_->user()));
    environment.insert("PGPASSWORD", QString::fromStdString(server_->password()));
    return environment;
  }

  // A missing file and an empty one both give an empty array.
  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The cluster's state folder; pg_cluster.sh puts the cluster itself under /tmp.
  quastor::test::TempDir state_;
  std::optional<quastor::test::ScopedEnv> pg_state_;
  std::optional<PgServer> server_;
  QProcess lock_holder_;
  QProcess watcher_;
};

QTEST_MAIN(StartActionServerTest)
#include "start_action_server_test.moc"
