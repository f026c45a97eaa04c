// The report run without a window, against PostgreSQL through psqlODBC and the real driver
// manager: the outcome of each way a run can
// end, a silent server, a read blocked by another session's lock and cancelled, and the data
// source's name as listed under the Turkish locale.
#include "app/report_run.h"
#include "app/form1.h"
#include "db/locator.h"
#include "report/report_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace app = quastor::app;
namespace db = quastor::db;
using app::ReportOutcomeKind;
using quastor::test::OdbcSandbox;
using quastor::test::PgServer;
using quastor::test::TempDir;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char kTables[] =
    "CREATE SCHEMA dba;"
    "CREATE TABLE dba.einstellungen (einstellung varchar(40), wert varchar(200));"
    "CREATE TABLE dba.konfiguration (bestellnr integer, installiert varchar(1),"
    "                                demo varchar(1), demoanzahl integer);"
    "INSERT INTO dba.einstellungen VALUES ('Version', '7.4.2'), ('Ort', 'Kassel');"
    "INSERT INTO dba.konfiguration VALUES (1020, 'N', 'J', 30), (1005, 'J', 'N', 0);";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return in ? out.str() : std::string();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A TCP listener on the loopback that completes every handshake (the kernel does, from its
// backlog) and never says a word: a hung server behind a firewall, as a client sees it.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A psql session that holds an exclusive lock on a table until it is ended.
class LockHolder {
 public:
  LockHolder(const PgServer& server, const std::string& database, const std::string& table)
      : server_(server) {
    pid_ = fork();
    if (pid_ == 0) {
      setenv("PGAPPNAME", kApplicationName, 1);
      setenv("PGHOST", server.host().c_str(), 1);
      setenv("PGPORT", server.port().c_str(), 1);
      setenv("PGUSER", server.user().c_str(), 1);
      setenv("PGPASSWORD", server.password().c_str(), 1);
      const std::string sql =
          "BEGIN; LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(120);";
      execlp("psql", "psql", "-q", "-X", "-d", database.c_str(), "-c", sql.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~LockHolder() {
    // A backend asleep does not notice that its client went: it is ended on the server.
    server_.Exec(std::string("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                             "application_name = '") +
                 kApplicationName + "';");
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  static constexpr const char kApplicationName[] = "quastor_lock_holder";
  const PgServer& server_;
  pid_t pid_ = -1;
};

class ReportRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OdbcSandbox::Instance();
    server_ = new PgServer();
    ASSERT_TRUE(server_->ok()) << server_->error();
    database_ = quastor::test::UniqueName("run");
    user_ = quastor::test::UniqueName("user");
    ASSERT_TRUE(server_->CreateDatabase(database_));
    ASSERT_TRUE(server_->Exec(kTables, database_));
    ASSERT_TRUE(server_->Exec("CREATE ROLE " + user_ + " LOGIN PASSWORD 'richtig';"));
    ASSERT_TRUE(server_->Exec("GRANT USAGE ON SCHEMA dba TO " + user_ +
                                  "; GRANT SELECT ON ALL TABLES IN SCHEMA dba TO " + user_ + ";",
                              database_));
  }
  static void TearDownTestSuite() {
    server_->Exec("DROP DATABASE IF EXISTS " + database_ + ";");
    server_->Exec("DROP ROLE IF EXISTS " + user_ + ";");
    delete server_;
  }

  // A fresh data source name on the test database: psqlODBC keeps a name's settings once used.
  std::string AddPostgresDsn() {
    const std::string name = quastor::test::UniqueName("Brimsel");
    EXPECT_TRUE(
        OdbcSandbox::Instance().AddUserDsn(OdbcSandbox::PostgresDsn(name, *server_, database_)));
    return name;
  }

  app::ReportRunInput Input(const std::string& dsn, const std::string& password,
                            unsigned timeout = 30) const {
    return app::ReportRunInput{dsn, "brimseln", desktop_.path(), user_, password, timeout};
  }

  std::string ReportPath() const { return desktop_.File("BRMSKonf.dat"); }

  static PgServer* server_;
  static std::string database_;
  static std::string user_;
  TempDir desktop_;
};

PgServer* ReportRunTest::server_ = nullptr;
std::string ReportRunTest::database_;
std::string ReportRunTest::user_;

TEST_F(ReportRunTest, RightLoginWritesTheReportAndLeavesTheConnectionOpenUntilFinish) {
  app::ReportRun run;
  const app::ReportOutcome outcome = run.Run(Input(AddPostgresDsn(), "richtig"));
  ASSERT_EQ(outcome.kind, ReportOutcomeKind::kWritten) << outcome.sqlstate;
  EXPECT_EQ(ReadWhole(ReportPath()),
            quastor::report::ReportFileBytes("brimseln\nVersion;7.4.2\nOrt;Kassel\n\n"
                                             "1005;J;N;0\n1020;N;J;30\n"));
  EXPECT_TRUE(run.transaction().IsConnected());
  run.Finish();
  EXPECT_FALSE(run.transaction().IsConnected());
  EXPECT_FALSE(run.query_konfiguration().IsOpen());
}

// Each way a connect can fail, against the real driver manager and psqlODBC. Found by
// experiment (unixODBC 2.3.11, psqlODBC 13.02): psqlODBC answers a wrong password with 08001
// (as it does a refused connection, and a login timeout after the timeout); unixODBC gives
// IM002 for an unknown data source and for a Driver= that odbcinst.ini does not name, and
// 01000 "Can't open lib" for a driver library that is not there.
TEST_F(ReportRunTest, ConnectFailuresAreToldApartByTheirCause) {
  ASSERT_TRUE(OdbcSandbox::Instance().AddUserDsn({"NoDriverEntry", {{"Driver", "Nowhere"}}}));
  ASSERT_TRUE(OdbcSandbox::Instance().AddUserDsn(
      {"NoDriverLibrary", {{"Driver", "/nonexistent/libquastor-none.so"}}}));
  const std::string postgres = AddPostgresDsn();
  struct Case {
    const char* description;
    std::string dsn;
    std::string password;
    ReportOutcomeKind kind;
    const char* sqlstate;
  };
  const Case cases[] = {
      {"wrong password", postgres, "falsch", ReportOutcomeKind::kConnectRefused, "08001"},
      {"driver not in odbcinst.ini", "NoDriverEntry", "x", ReportOutcomeKind::kSetUpFault, "IM002"},
      {"driver library missing", "NoDriverLibrary", "x", ReportOutcomeKind::kSetUpFault, "01000"},
      {"data source unknown", "GibtEsNicht", "x", ReportOutcomeKind::kSetUpFault, "IM002"},
  };
  for (const Case& c : cases) {
    app::ReportRun run;
    const app::ReportOutcome outcome = run.Run(Input(c.dsn, c.password));
    EXPECT_EQ(outcome.kind, c.kind) << c.description << " " << outcome.sqlstate;
    EXPECT_EQ(outcome.sqlstate, c.sqlstate) << c.description;
    EXPECT_FALSE(Exists(ReportPath())) << c.description;
  }
}

TEST_F(ReportRunTest, SilentServerEndsAtTheLoginTimeoutAsNoAnswer) {
  SilentListener listener;
  ASSERT_NE(listener.port(), 0);
  const std::string name = quastor::test::UniqueName("Silent");
  ASSERT_TRUE(OdbcSandbox::Instance().AddUserDsn({name,
                                                  {{"Driver", "PostgreSQL ANSI"},
                                                   {"Servername", "127.0.0.1"},
                                                   {"Port", std::to_string(listener.port())},
                                                   {"Database", database_}}}));
  app::ReportRun run;
  const Clock::time_point began = Clock::now();
  const app::ReportOutcome outcome = run.Run(Input(name, "richtig", 2));
  // Without the timeout this would never return; the margin only keeps a loaded machine green.
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(2 + 20));
  EXPECT_EQ(outcome.kind, ReportOutcomeKind::kNoAnswer) << outcome.sqlstate;
  EXPECT_FALSE(Exists(ReportPath()));
}

TEST_F(ReportRunTest, CancelEndsAReadBlockedByAnotherSessionsLockAndWritesNothing) {
  ASSERT_TRUE(quastor::test::WriteFile(ReportPath(), "alter Bericht\r\n"));
  LockHolder lock(*server_, database_, "dba.konfiguration");
  // The lock is held once psql's session shows up waiting in pg_sleep.
  bool locked = false;
  for (int attempt = 0; attempt < 100 && !locked; ++attempt) {
    locked = server_->Exec(
        "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_locks l JOIN pg_class c ON "
        "c.oid = l.relation WHERE c.relname = 'konfiguration' AND l.mode = "
        "'AccessExclusiveLock' AND l.granted) THEN RAISE EXCEPTION 'nicht da'; "
        "END IF; END $$;",
        database_);
    if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(locked);

  auto run = std::make_shared<app::ReportRun>();
  run->Start(Input(AddPostgresDsn(), "richtig"));
  // Give the worker time to connect and run into the lock.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_FALSE(run->IsDone()) << "the read should wait for the lock";
  run->Cancel();
  const Clock::time_point cancelled = Clock::now();
  while (!run->IsDone() && Clock::now() - cancelled < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(run->IsDone()) << "SQLCancel did not end the blocked read";
  EXPECT_EQ(run->TakeOutcome().kind, ReportOutcomeKind::kCancelled);
  run->Finish();
  EXPECT_EQ(ReadWhole(ReportPath()), "alter Bericht\r\n");
}

// unixODBC finds a data source by name through the C library's case-insensitive compare, which
// under tr_TR does not match I with i: the name must be used as listed.
TEST_F(ReportRunTest, TurkishLocaleConnectsWithTheNameAsListed) {
  quastor::test::ScopedLocale turkish("tr_TR.UTF-8");
  ASSERT_TRUE(turkish.ok()) << "tr_TR.UTF-8 not found (LOCPATH)";
  const std::string name = "BRIMSELN";
  ASSERT_TRUE(
      OdbcSandbox::Instance().AddUserDsn(OdbcSandbox::PostgresDsn(name, *server_, database_)));

  app::ReportRun run;
  std::string listed;
  const std::string found = db::FindDataSourceInDriverManager(run.transaction(), &listed);
  EXPECT_EQ(found, "brimseln");
  EXPECT_EQ(listed, name);

  // The lower-cased name does not find it, so the test can bite. AddressSanitizer replaces
  // strcasecmp with an ASCII-only one, under which it would.
#if !defined(__SANITIZE_ADDRESS__)
  app::ReportRun lower_case;
  EXPECT_EQ(lower_case.Run(Input("brimseln", "richtig")).kind, ReportOutcomeKind::kSetUpFault)
      << "the lower-cased name finds the data source here: the test shows nothing";
#endif

  const app::ReportOutcome outcome = run.Run(Input(listed, "richtig"));
  ASSERT_EQ(outcome.kind, ReportOutcomeKind::kWritten) << outcome.sqlstate;
  EXPECT_EQ(ReadWhole(ReportPath()).substr(34, 10), "brimseln\r\n");
  run.Finish();
  ASSERT_TRUE(OdbcSandbox::Instance().WriteUserIni({}));
}

db::OdbcCallRecord Record(std::vector<std::pair<std::string, std::string>> states,
                          std::string_view function = "SQLDriverConnect") {
  db::OdbcCallRecord record;
  record.function = function;
  record.return_code = SQL_ERROR;
  for (auto& [state, message] : states) record.diagnostics.push_back({state, 0, message});
  return record;
}

TEST(ClassifyConnectFailure, ByStateAndByTheTimeTheConnectTook) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  struct Case {
    const char* description;
    db::OdbcCallRecord call;
    Clock::duration took;
    ReportOutcomeKind kind;
  };
  const Case cases[] = {
      {"refused at once", Record({{"08001", "password authentication failed"}}), milliseconds(40),
       ReportOutcomeKind::kConnectRefused},
      {"08001 at the timeout", Record({{"08001", "timeout expired"}}), seconds(30),
       ReportOutcomeKind::kNoAnswer},
      // libpq's deadline is the current whole second plus the timeout.
      {"08001 a second before the timeout", Record({{"08001", "timeout expired"}}),
       milliseconds(29050), ReportOutcomeKind::kNoAnswer},
      {"bad password, slow server", Record({{"28P01", "password"}}), seconds(31),
       ReportOutcomeKind::kConnectRefused},
      {"standard timeout state", Record({{"HYT00", "timeout"}}), milliseconds(10),
       ReportOutcomeKind::kNoAnswer},
      {"unknown data source", Record({{"IM002", "not found"}}), milliseconds(1),
       ReportOutcomeKind::kSetUpFault},
      {"other bitness", Record({{"IM014", "architecture mismatch"}}), milliseconds(1),
       ReportOutcomeKind::kSetUpFault},
      {"driver library missing",
       Record({{"01000", "[unixODBC][Driver Manager]Can't open lib 'x.so' : file not found"}}),
       milliseconds(1), ReportOutcomeKind::kSetUpFault},
      {"another 01000 is no set-up fault", Record({{"01000", "general warning"}, {"08001", "no"}}),
       milliseconds(1), ReportOutcomeKind::kConnectRefused},
      {"no driver manager", Record({}, "dlopen"), milliseconds(1),
       ReportOutcomeKind::kNoDriverManager},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::ClassifyConnectFailure(c.call, c.took, 30).kind, c.kind) << c.description;
  }
}

TEST(ConnectFailureMessage, NamesTheCauseAndTheDataSource) {
  const std::string lead = app::kConnectFailedLead;
  EXPECT_EQ(
      app::ConnectFailureMessage({ReportOutcomeKind::kConnectRefused, "08001"}, "BrimselN", 30),
      app::kConnectFailedMessage);
  const std::string timeout =
      app::ConnectFailureMessage({ReportOutcomeKind::kNoAnswer, "08001"}, "BrimselN", 30);
  EXPECT_EQ(timeout.substr(0, lead.size()), lead);
  EXPECT_NE(timeout.find("'BrimselN' hat nicht innerhalb von 30 Sekunden geantwortet"),
            std::string::npos);
  const std::string bitness =
      app::ConnectFailureMessage({ReportOutcomeKind::kSetUpFault, "IM014"}, "brimsel.db", 30);
  EXPECT_NE(bitness.find("'brimsel.db' ist für 32-Bit-Programme eingerichtet, Quastor ist ein "
                         "64-Bit-Programm"),
            std::string::npos)
      << bitness;
  const std::string missing =
      app::ConnectFailureMessage({ReportOutcomeKind::kSetUpFault, "IM002"}, "BrimselN", 30);
  EXPECT_NE(missing.find("nicht installiert oder kann nicht geladen werden"), std::string::npos);
  for (const std::string& text : {timeout, bitness, missing}) {
    EXPECT_EQ(text.find("Passwort"), std::string::npos) << text;
    EXPECT_NE(text.find("an den Administrator, der die Datenquelle eingerichtet hat."),
              std::string::npos)
        << text;
  }
}

}  // namespace
