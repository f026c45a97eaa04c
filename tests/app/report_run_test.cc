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

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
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

// The lower-case names match what PostgreSQL makes of an unquoted DBA.Konfiguration. The order
// numbers go in as 1020, then 1005, while the expected report has 1005 first, so a report in mere
// insertion order fails the test. The settings are expected as inserted, Version before Ort.
constexpr const char kTables[] =
    "CREATE SCHEMA dba;"
    "CREATE TABLE dba.einstellungen (einstellung varchar(40), wert varchar(200));"
    "CREATE TABLE dba.konfiguration (bestellnr integer, installiert varchar(1),"
    "                                demo varchar(1), demoanzahl integer);"
    "INSERT INTO dba.einstellungen VALUES ('Version', '7.4.2'), ('Ort', 'Kassel');"
    "INSERT INTO dba.konfiguration VALUES (1020, 'N', 'J', 30), (1005, 'J', 'N', 0);";

// Binary mode keeps the CR of each line end, which the comparisons below depend on. A file that
// cannot be opened gives an empty string, just as an empty file does, so tests that care about
// absence ask Exists instead.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return in ? out.str() : std::string();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Asks `done` every `step` until it says yes or `limit` has passed; its last answer.
bool PollUntil(const std::function<bool()>& done, Clock::duration limit,
               Clock::duration step = std::chrono::milliseconds(20)) {
  // The steady clock keeps the limit independent of changes to the system time. `done` is asked
  // before the clock is looked at, so it runs at least once, and a yes that comes after the last
  // sleep still counts even if the limit has passed by then. A slow `done` can stretch the wait
  // beyond the limit.
  const Clock::time_point give_up = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= give_up) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

// A TCP listener on the loopback that completes every handshake (the kernel does, from its
// backlog) and never says a word: a hung server behind a firewall, as a client sees it.
class SilentListener {
 public:
  // The address is zeroed, so bind asks for port 0 and the kernel picks a free one; getsockname
  // then reads back which it was. If a step fails, port_ stays 0, which is what the tests check
  // before they use the listener. Nothing here calls accept, so a client gets its connection and
  // then waits.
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
  // Closing the socket frees the port and makes later connects to it fail; ClosedPort is built on
  // that. The check skips a socket that was never opened.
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
  // Returns as soon as the child is forked, long before psql has connected and taken the lock.
  // Callers must wait with WaitUntilLocked before they rely on it.
  LockHolder(const PgServer& server, const std::string& database, const std::string& table)
      : server_(server) {
    pid_ = fork();
    if (pid_ == 0) {
      // The settings are made in the child after the fork, so the environment of the test process,
      // which libpq in the driver would read too, stays as it was. The application name is what
      // the destructor later finds the session by.
      setenv("PGAPPNAME", kApplicationName, 1);
      setenv("PGHOST", server.host().c_str(), 1);
      setenv("PGPORT", server.port().c_str(), 1);
      setenv("PGUSER", server.user().c_str(), 1);
      setenv("PGPASSWORD", server.password().c_str(), 1);
      // There is no COMMIT: the lock lasts as long as the transaction, and pg_sleep keeps that
      // open. The 120 seconds must outlast the waits of a test; those in RunAgainstALockedTable
      // add up to 10 + 20 + 30 = 60 seconds at most, apart from the time its server calls take.
      const std::string sql =
          "BEGIN; LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(120);";
      execlp("psql", "psql", "-q", "-X", "-d", database.c_str(), "-c", sql.c_str(),
             static_cast<char*>(nullptr));
      // Reached only if psql could not be started. _exit skips the exit handlers and the stdio
      // buffers the child inherited, which exit would run and write a second time next to the
      // parent's.
      _exit(127);
    }
  }
  ~LockHolder() {
    // A backend asleep does not notice that its client went: it is ended on the server.
    server_.Exec(std::string("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                             "application_name = '") +
                 kApplicationName + "';");
    // The check matters: after a failed fork pid_ is -1, and kill(-1, SIGKILL) would hit every
    // process this user may signal. waitpid then collects the child, so that no zombie is left
    // behind.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  // Every holder uses this one name, and a destructor ends all sessions that carry it. Two holders
  // at the same time would therefore lose both locks when the first of them goes.
  static constexpr const char kApplicationName[] = "quastor_lock_holder";
  // Only a reference, used again in the destructor, so the server must outlive the holder.
  const PgServer& server_;
  pid_t pid_ = -1;
};

// The server, its database and the login role are made once for the suite and shared by the tests,
// which must leave the tables as they found them. The desktop folder belongs to a single test, so
// a report found there can only come from that test.
class ReportRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OdbcSandbox::Instance();
    server_ = new PgServer();
    ASSERT_TRUE(server_->ok()) << server_->error();
    database_ = quastor::test::UniqueName("run");
    // The name goes unquoted into CREATE ROLE, which folds it to lower case, but unchanged into
    // the login and the comparisons with usename. It has to be lower case from the start, or those
    // would not find the role.
    user_ = quastor::test::UniqueName("user");
    ASSERT_TRUE(server_->CreateDatabase(database_));
    ASSERT_TRUE(server_->Exec(kTables, database_));
    ASSERT_TRUE(server_->Exec("CREATE ROLE " + user_ + " LOGIN PASSWORD 'richtig';"));
    // Roles belong to the whole server, but rights on a schema and its tables are kept in the
    // database, so this statement must run in database_ and after kTables has made the tables: ON
    // ALL TABLES covers only those that exist at that moment.
    ASSERT_TRUE(server_->Exec("GRANT USAGE ON SCHEMA dba TO " + user_ +
                                  "; GRANT SELECT ON ALL TABLES IN SCHEMA dba TO " + user_ + ";",
                              database_));
  }
  static void TearDownTestSuite() {
    // The database goes first. PostgreSQL refuses to drop a role that still has rights on objects,
    // and dropping the database takes those grants away with it.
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

  // The defaults are the suite's role and a generous timeout. A test that needs another login
  // replaces `user` in the result before it runs.
  app::ReportRunInput Input(const std::string& dsn, const std::string& password,
                            unsigned timeout = 30) const {
    // The values are assigned by position, so they must stay in the order of the struct's fields.
    // The second one is fixed: it is the first line of the expected report, whatever unique name
    // the data source has.
    return app::ReportRunInput{quastor::os::AnsiText(dsn),
                               quastor::os::AnsiText("brimseln"),
                               quastor::os::NativePath(desktop_.path()),
                               quastor::os::ConnectText(user_),
                               quastor::os::ConnectSecret(password),
                               timeout};
  }

  // A fresh data source named after `prefix` for the test database at 127.0.0.1:`port`,
  // where no server or a silent one listens.
  static std::string AddDsnOnPort(const std::string& prefix, int port) {
    const std::string name = quastor::test::UniqueName(prefix);
    EXPECT_TRUE(OdbcSandbox::Instance().AddUserDsn({name,
                                                    {{"Driver", "PostgreSQL ANSI"},
                                                     {"Servername", "127.0.0.1"},
                                                     {"Port", std::to_string(port)},
                                                     {"Database", database_}}}));
    return name;
  }

  // The place where a run with Input() writes its report, since Input passes the same folder as
  // the desktop.
  std::string ReportPath() const { return desktop_.File("BRMSKonf.dat"); }

  // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite. It is a
  // pointer so that the server starts with the suite and not when the program is loaded.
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
  // The whole file is compared: the name, one line for each setting, an empty line, then the
  // configuration rows by rising order number. The rows 1020 and 1005 were inserted the other way
  // round, so this also checks the sorting.
  EXPECT_EQ(ReadWhole(ReportPath()), quastor::report::ReportFileBytes(quastor::os::AnsiText(
                                         "brimseln\nVersion;7.4.2\nOrt;Kassel\n\n"
                                         "1005;J;N;0\n1020;N;J;30\n")));
  // Run leaves the connection open after it has written the report. Finish is what closes both the
  // connection and the query, so a caller that leaves it out keeps a session on the server.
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
  // Only the wrong password gets as far as the server. The three others fail in the driver
  // manager, so their password is a mere filler. GibtEsNicht is deliberately not added above,
  // while the two NoDriver entries exist but lead to no usable driver.
  const Case cases[] = {
      {"wrong password", postgres, "falsch", ReportOutcomeKind::kConnectRefused, "08001"},
      {"driver not in odbcinst.ini", "NoDriverEntry", "x", ReportOutcomeKind::kSetUpFault, "IM002"},
      {"driver library missing", "NoDriverLibrary", "x", ReportOutcomeKind::kSetUpFault, "01000"},
      {"data source unknown", "GibtEsNicht", "x", ReportOutcomeKind::kSetUpFault, "IM002"},
  };
  for (const Case& c : cases) {
    // A new run for each case, so that nothing left over from one failed connect can colour the
    // next. The report path is the same throughout, which works because no case may write it.
    app::ReportRun run;
    const app::ReportOutcome outcome = run.Run(Input(c.dsn, c.password));
    EXPECT_EQ(outcome.kind, c.kind) << c.description << " " << outcome.sqlstate;
    EXPECT_EQ(outcome.sqlstate, c.sqlstate) << c.description;
    EXPECT_FALSE(Exists(ReportPath())) << c.description;
  }
}

// A TCP port on the loopback where nothing listens: a server that is switched off.
int ClosedPort() {
  // The kernel hands out a port that is free right now. The return value is read before the
  // listener is destroyed, so the caller gets the number of a port that has just been closed.
  SilentListener taken;
  return taken.port();  // closed again when `taken` goes
}

// The causes psqlODBC folds into 08001 (native 101), told apart by libpq's text; each with the
// driver's own words in the details and never the typed password.
TEST_F(ReportRunTest, ConnectFailuresOfTheServerAreToldApartFromARefusedLogin) {
  const std::string stopped = AddDsnOnPort("Stopped", ClosedPort());
  // The top-level domain .invalid is reserved and never resolves, so the lookup fails on any
  // network.
  const std::string unknown_host = quastor::test::UniqueName("NoHost");
  ASSERT_TRUE(OdbcSandbox::Instance().AddUserDsn({unknown_host,
                                                  {{"Driver", "PostgreSQL ANSI"},
                                                   {"Servername", "brimsel-server.invalid"},
                                                   {"Port", "5432"},
                                                   {"Database", database_}}}));
  // A socket folder without a server's socket: the local server is not running.
  TempDir no_socket;
  // A host that is a path makes libpq look for a Unix socket in that folder, under a name built
  // from the port. The empty folder has none, which gives the C library's "No such file or
  // directory" instead of a refused connection.
  const std::string no_server = quastor::test::UniqueName("NoSocket");
  ASSERT_TRUE(OdbcSandbox::Instance().AddUserDsn({no_server,
                                                  {{"Driver", "PostgreSQL ANSI"},
                                                   {"Servername", no_socket.path()},
                                                   {"Port", server_->port()},
                                                   {"Database", database_}}}));
  // The server is up and the login is right; only the database name is wrong.
  const std::string no_database = quastor::test::UniqueName("NoDb");
  ASSERT_TRUE(OdbcSandbox::Instance().AddUserDsn(
      OdbcSandbox::PostgresDsn(no_database, *server_, "gibt_es_nicht")));
  const std::string right = AddPostgresDsn();
  struct Case {
    const char* description;
    std::string dsn;
    std::string user;
    std::string password;
    ReportOutcomeKind kind;
    const char* driver_says;
  };
  // PostgreSQL checks the password before it looks for the database, so the missing database needs
  // the right one, or the case would turn into a refused login. An unknown user gets the same
  // answer as a wrong password, hence the same text for both. The other cases use a striking
  // password that could not turn up in the details by chance.
  const Case cases[] = {
      {"server switched off", stopped, user_, "Geheim-4711", ReportOutcomeKind::kServerUnreachable,
       "Connection refused"},
      {"host unknown", unknown_host, user_, "Geheim-4711", ReportOutcomeKind::kServerUnreachable,
       "brimsel-server.invalid"},
      {"no local server", no_server, user_, "Geheim-4711", ReportOutcomeKind::kServerUnreachable,
       "No such file or directory"},
      {"database missing", no_database, user_, "richtig", ReportOutcomeKind::kDatabaseMissing,
       "gibt_es_nicht"},
      {"wrong password", right, user_, "Geheim-4711", ReportOutcomeKind::kConnectRefused,
       "password authentication failed"},
      {"unknown user", right, "niemand", "Geheim-4711", ReportOutcomeKind::kConnectRefused,
       "password authentication failed"},
  };
  for (const Case& c : cases) {
    app::ReportRun run;
    app::ReportRunInput input = Input(c.dsn, c.password);
    // Input always fills in the suite's role; this puts in the case's own, which matters for
    // "niemand".
    input.user = quastor::os::ConnectText(c.user);
    const app::ReportOutcome outcome = run.Run(std::move(input));
    EXPECT_EQ(outcome.kind, c.kind) << c.description << "\n" << outcome.details;
    // The details open with what was being done and the ODBC function in brackets, then on a new
    // line the state, the native error and the driver's message, as in "[08001] (101) ...". State
    // and native error are the same for all six cases, so only the message after them can separate
    // the causes.
    EXPECT_NE(outcome.details.find("Verbindung mit der Datenquelle '" + c.dsn +
                                   "' (SQLDriverConnect):\n[08001] (101) "),
              std::string::npos)
        << c.description << "\n"
        << outcome.details;
    EXPECT_NE(outcome.details.find(c.driver_says), std::string::npos) << c.description << "\n"
                                                                      << outcome.details;
    EXPECT_EQ(outcome.details.find(c.password), std::string::npos) << c.description;
    EXPECT_FALSE(Exists(ReportPath())) << c.description;
  }
}

// libpq translates its own messages (Debian's libpq5 ships German): the causes are still told
// apart under a German locale. The server's part follows its lc_messages, here English.
TEST_F(ReportRunTest, ConnectFailuresAreToldApartInLibpqsGerman) {
  // Both are needed: gettext ignores LANGUAGE while the locale is C, and LANGUAGE, where it is
  // set, wins over the locale's own language.
  quastor::test::ScopedLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.ok()) << "de_DE.UTF-8 not found (LOCPATH)";
  quastor::test::ScopedEnv language("LANGUAGE", "de");
  const std::string stopped = AddDsnOnPort("Gestoppt", ClosedPort());
  const std::string no_database = quastor::test::UniqueName("KeineDb");
  ASSERT_TRUE(OdbcSandbox::Instance().AddUserDsn(
      OdbcSandbox::PostgresDsn(no_database, *server_, "gibt_es_nicht")));
  struct Case {
    std::string dsn;
    std::string password;
    ReportOutcomeKind kind;
  };
  for (const Case& c : {Case{stopped, "richtig", ReportOutcomeKind::kServerUnreachable},
                        Case{no_database, "richtig", ReportOutcomeKind::kDatabaseMissing},
                        Case{AddPostgresDsn(), "falsch", ReportOutcomeKind::kConnectRefused}}) {
    app::ReportRun run;
    const app::ReportOutcome outcome = run.Run(Input(c.dsn, c.password));
    EXPECT_EQ(outcome.kind, c.kind) << outcome.details;
    // The test bites only if the text really was German.
    EXPECT_NE(outcome.details.find("Verbindung zum Server"), std::string::npos) << outcome.details;
  }
}

// A read that fails after the login: the table without the right to read it named, a session
// ended by the server, a statement the server cut off. Nothing is written, the old report stays.
TEST_F(ReportRunTest, ReadFailuresAreToldByTheirCauseAndWriteNothing) {
  // An old report is put in place first, so that the check at the end can tell a run that left it
  // alone from one that emptied, replaced or removed it.
  ASSERT_TRUE(quastor::test::WriteFile(ReportPath(), "alter Bericht\r\n"));
  // Each table in turn is the one that may not be read. With Konfiguration the other table is
  // still readable, so the outcome has to name the table that really failed and not simply the
  // first.
  for (const char* table : {"Einstellungen", "Konfiguration"}) {
    const std::string reader = quastor::test::UniqueName("reader");
    std::string lower = table;
    // The outcome is expected to spell the table as in the list, while the server's message has
    // PostgreSQL's lower-case name. The cast to unsigned char is needed because tolower is
    // undefined for negative values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(server_->Exec("CREATE ROLE " + reader + " LOGIN PASSWORD 'richtig';"));
    // The order counts: the role first gets all tables, then loses one. The other way round, the
    // grant would give the right back.
    ASSERT_TRUE(server_->Exec("GRANT USAGE ON SCHEMA dba TO " + reader +
                                  "; GRANT SELECT ON ALL TABLES IN SCHEMA dba TO " + reader +
                                  "; REVOKE SELECT ON dba." + lower + " FROM " + reader + ";",
                              database_));
    app::ReportRun run;
    app::ReportRunInput input = Input(AddPostgresDsn(), "richtig");
    input.user = quastor::os::ConnectText(reader);
    const app::ReportOutcome outcome = run.Run(std::move(input));
    run.Finish();
    EXPECT_EQ(outcome.kind, ReportOutcomeKind::kReadDenied) << table << "\n" << outcome.details;
    EXPECT_EQ(outcome.table, table);
    EXPECT_EQ(outcome.sqlstate, "42501");
    EXPECT_NE(outcome.details.find(std::string("Lesen der Tabelle DBA.") + table),
              std::string::npos)
        << outcome.details;
    EXPECT_NE(outcome.details.find("permission denied for table " + lower), std::string::npos)
        << outcome.details;
    // DROP ROLE fails while the role still has rights. DROP OWNED BY removes them, but only in the
    // database it runs in, so it must be sent to database_.
    server_->Exec("DROP OWNED BY " + reader + "; DROP ROLE " + reader + ";", database_);
  }
  EXPECT_EQ(ReadWhole(ReportPath()), "alter Bericht\r\n");
}

bool WaitUntilLocked(const PgServer& server, const std::string& database) {
  return PollUntil(
      [&] {
        return server.Exec(
            "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_locks l JOIN pg_class c ON "
            "c.oid = l.relation WHERE c.relname = 'konfiguration' AND l.mode = "
            "'AccessExclusiveLock' AND l.granted) THEN RAISE EXCEPTION 'nicht da'; "
            "END IF; END $$;",
            database);
      },
      std::chrono::seconds(10), std::chrono::milliseconds(100));
}

// Runs the report while another session holds a lock on DBA.Konfiguration, and does `meanwhile`
// once the read waits for it.
app::ReportOutcome RunAgainstALockedTable(const PgServer& server, const std::string& database,
                                          app::ReportRunInput input,
                                          const std::function<void()>& meanwhile) {
  // Declared before the run, so it is destroyed after it: the lock is held until the outcome has
  // been taken and the run finished. Whatever ends the read, it is not the lock being released.
  LockHolder lock(server, database, "dba.konfiguration");
  if (!WaitUntilLocked(server, database)) {
    ADD_FAILURE() << "the lock holder did not take its lock";
    return {};
  }
  // Built before Start, because the input is moved from there. The user's name narrows the
  // question to sessions of the report's own role, so the role must not have another session
  // waiting for a lock.
  const std::string waiting =
      "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
      "AND usename = '" +
      input.user.bytes() + "') THEN RAISE EXCEPTION 'nicht da'; END IF; END $$;";
  // On the heap because Abandon takes over ownership of a run that will not end.
  auto run = std::make_unique<app::ReportRun>();
  run->Start(std::move(input));
  bool blocked = false;
  // Stops on either of two signs: the run is done, or its session waits for a lock. The first is
  // needed for reads that end by themselves: with a limit of 300 ms the wait may be over between
  // two questions. `meanwhile` is then skipped, and the outcome is returned all the same for the
  // caller to judge.
  PollUntil(
      [&] {
        if (run->IsDone()) return true;
        blocked = server.Exec(waiting, database);
        return blocked;
      },
      std::chrono::seconds(20), std::chrono::milliseconds(100));
  if (blocked) meanwhile();
  // A run that does not end is handed to Abandon and reported as a failure, and the caller gets an
  // empty outcome. Otherwise the outcome is taken first and the connection closed after it.
  if (!PollUntil([&] { return run->IsDone(); }, std::chrono::seconds(30))) {
    ADD_FAILURE() << "the read did not end";
    app::ReportRun::Abandon(std::move(run));
    return {};
  }
  app::ReportOutcome outcome = run->TakeOutcome();
  run->Finish();
  return outcome;
}

TEST_F(ReportRunTest, ASessionEndedByTheServerDuringTheReadIsALostConnection) {
  ASSERT_TRUE(quastor::test::WriteFile(ReportPath(), "alter Bericht\r\n"));
  const app::ReportOutcome outcome =
      RunAgainstALockedTable(*server_, database_, Input(AddPostgresDsn(), "richtig"), [&] {
        // Ends every session of user_. That hits only the report's, since the lock holder logs in
        // as the server's own user and so keeps its lock.
        EXPECT_TRUE(
            server_->Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                          "usename = '" +
                          user_ + "';"));
      });
  EXPECT_EQ(outcome.kind, ReportOutcomeKind::kConnectionLost) << outcome.details;
  EXPECT_EQ(outcome.table, "Konfiguration");
  EXPECT_NE(outcome.details.find("Lesen der Tabelle DBA.Konfiguration"), std::string::npos)
      << outcome.details;
  EXPECT_EQ(ReadWhole(ReportPath()), "alter Bericht\r\n");
}

TEST_F(ReportRunTest, AStatementTheServerCutsOffIsToldAsEndedByTheServer) {
  const std::string impatient = quastor::test::UniqueName("impatient");
  // A setting made with ALTER ROLE is applied at login, so it must be in place before the run
  // connects. statement_timeout also counts the time spent waiting for a lock, so the blocked read
  // is cut off after about 300 ms without anyone calling Cancel.
  ASSERT_TRUE(server_->Exec("CREATE ROLE " + impatient + " LOGIN PASSWORD 'richtig'; ALTER ROLE " +
                            impatient + " SET statement_timeout = '300ms';"));
  ASSERT_TRUE(server_->Exec("GRANT USAGE ON SCHEMA dba TO " + impatient +
                                "; GRANT SELECT ON ALL TABLES IN SCHEMA dba TO " + impatient + ";",
                            database_));
  app::ReportRunInput input = Input(AddPostgresDsn(), "richtig");
  input.user = quastor::os::ConnectText(impatient);
  const app::ReportOutcome outcome =
      RunAgainstALockedTable(*server_, database_, std::move(input), [] {});
  EXPECT_EQ(outcome.kind, ReportOutcomeKind::kStatementEnded) << outcome.details;
  // PostgreSQL uses 57014 for a statement stopped by its time limit and for one cancelled on
  // request. Without a Cancel from this side it must be told as ended by the server; the cancel
  // test further down expects kCancelled.
  EXPECT_EQ(outcome.sqlstate, "57014");
  EXPECT_EQ(outcome.table, "Konfiguration");
  EXPECT_FALSE(Exists(ReportPath()));
  server_->Exec("DROP OWNED BY " + impatient + "; DROP ROLE " + impatient + ";", database_);
}

TEST_F(ReportRunTest, SilentServerEndsAtTheLoginTimeoutAsNoAnswer) {
  SilentListener listener;
  ASSERT_NE(listener.port(), 0);
  const std::string name = AddDsnOnPort("Silent", listener.port());
  app::ReportRun run;
  const Clock::time_point began = Clock::now();
  const app::ReportOutcome outcome = run.Run(Input(name, "richtig", 2));
  // Without the timeout this would never return; the margin only keeps a loaded machine green.
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(2 + 20));
  // psqlODBC reports the timeout as 08001, the same state as a wrong password, so the kind has to
  // come from the time the connect took against the limit of 2 seconds.
  EXPECT_EQ(outcome.kind, ReportOutcomeKind::kNoAnswer) << outcome.sqlstate;
  EXPECT_FALSE(Exists(ReportPath()));
}

// The window leaves such a run to itself at once after a close: no cancel reaches a connect.
TEST_F(ReportRunTest, AConnectToASilentServerIsConnectingUntilItEndsCancelOrNot) {
  SilentListener listener;
  ASSERT_NE(listener.port(), 0);
  const std::string name = AddDsnOnPort("Silent", listener.port());
  auto run = std::make_unique<app::ReportRun>();
  run->Start(Input(name, "richtig", 2));
  // Start returns before the connect is under way, so the state is awaited. The step of 10 ms is
  // small against the 2 seconds the connect lasts, and IsDone ends the wait if the connect fails
  // early.
  PollUntil([&] { return run->IsConnecting() || run->IsDone(); }, std::chrono::seconds(10),
            std::chrono::milliseconds(10));
  ASSERT_TRUE(run->IsConnecting());
  // The cancel must neither end the connect nor hide it: IsConnecting stays true until the login
  // timeout ends the attempt.
  run->Cancel();
  EXPECT_TRUE(run->IsConnecting());
  ASSERT_TRUE(PollUntil([&] { return run->IsDone(); }, std::chrono::seconds(2 + 20)))
      << "the connect did not end at its login timeout";
  EXPECT_FALSE(run->IsConnecting());
  // The kind is left unchecked on purpose, as only the course of the connect matters here.
  run->TakeOutcome();
  run->Finish();
  EXPECT_FALSE(Exists(ReportPath()));
}

TEST_F(ReportRunTest, CancelEndsAReadBlockedByAnotherSessionsLockAndWritesNothing) {
  ASSERT_TRUE(quastor::test::WriteFile(ReportPath(), "alter Bericht\r\n"));
  // The lock must be in place before the run starts, or the read could be through before it meets
  // any obstacle.
  LockHolder lock(*server_, database_, "dba.konfiguration");
  ASSERT_TRUE(WaitUntilLocked(*server_, database_));

  auto run = std::make_unique<app::ReportRun>();
  run->Start(Input(AddPostgresDsn(), "richtig"));
  // Give the worker time to connect and run into the lock.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_FALSE(run->IsDone()) << "the read should wait for the lock";
  EXPECT_FALSE(run->IsConnecting()) << "a read is cancelled, not left to itself";
  run->Cancel();
  // The lock holder still sleeps in its transaction at this point, so the read cannot have gone on
  // by itself: only the cancel can end it within the 20 seconds.
  ASSERT_TRUE(PollUntil([&] { return run->IsDone(); }, std::chrono::seconds(20)))
      << "SQLCancel did not end the blocked read";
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
  // The search returns the name in lower case and stores the spelling of the driver manager's list
  // in `listed`. Only the latter is fit for connecting. The lookup uses the transaction of the run
  // that connects further down.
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
  // The name line starts after the first 34 bytes of the file; the 10 bytes compared are the 8
  // letters and CR LF. It reads "brimseln" although the connect used BRIMSELN, because the two
  // names are passed separately.
  EXPECT_EQ(ReadWhole(ReportPath()).substr(34, 10), "brimseln\r\n");
  run.Finish();
  ASSERT_TRUE(OdbcSandbox::Instance().WriteUserIni({}));
}

// Builds what a failed ODBC call leaves behind, without any driver: SQL_ERROR and the given states
// in their order, each with native error 0. Tests that need a native error use NativeRecord or set
// it afterwards.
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
  // A state with a clear meaning decides alone: 28P01 is a refused login even after 31 seconds,
  // HYT00 a timeout after 10 ms. For 08001 the time decides, with a second of slack: a connect
  // begun at x.95 s has its deadline 29.05 s later, hence the 29050 ms. 01000 counts as a set-up
  // fault only with the "Can't open lib" text; otherwise the records after it are looked at. A
  // missing driver manager shows in the function name, with no record at all.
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

// The function name stays SQLDriverConnect, also where the record stands for a failed read; the
// read cases below expect their kinds regardless of it.
db::OdbcCallRecord NativeRecord(const std::string& state, SQLINTEGER native,
                                const std::string& message) {
  db::OdbcCallRecord record = Record({});
  record.diagnostics.push_back({state, native, message});
  return record;
}

// What drivers say when the signals of the standard do not tell: libpq's texts in English and
// as its German translation and the C library's give them (de_DE, Debian 12's libpq5 and
// glibc), MariaDB Connector/ODBC's native errors.
TEST(ClassifyConnectFailure, DriversThatFoldCausesTogether) {
  struct Case {
    const char* description;
    db::OdbcCallRecord call;
    ReportOutcomeKind kind;
  };
  // Under 08001 the text has to decide, and finding a database in it is not enough: the
  // pg_hba.conf answer names one and is still a refusal. Text that matches nothing falls back to
  // kConnectRefused. Native errors count only with the connector's "[ma-" mark in the message:
  // 2003 with it means an unreachable server, while the same number from "[other]" does not.
  const Case cases[] = {
      {"libpq: refused, German",
       Record({{"08001",
                "Verbindung zum Server auf »127.0.0.1«, Port 1 fehlgeschlagen: "
                "Verbindungsaufbau abgelehnt\n\tLäuft der Server auf diesem Host und "
                "akzeptiert er TCP/IP-Verbindungen?"}}),
       ReportOutcomeKind::kServerUnreachable},
      {"libpq: host unknown, German",
       Record({{"08001",
                "konnte Hostnamen »x.invalid« nicht in Adresse übersetzen: Der Name "
                "oder der Dienst ist nicht bekannt"}}),
       ReportOutcomeKind::kServerUnreachable},
      {"libpq: database missing, server in German",
       Record({{"08001",
                "Verbindung zum Server auf Socket »/tmp/.s.PGSQL.5432« fehlgeschlagen: "
                "FATAL:  Datenbank »brimsel« existiert nicht"}}),
       ReportOutcomeKind::kDatabaseMissing},
      {"libpq: password, server in German",
       Record({{"08001",
                "Verbindung zum Server auf Socket »/tmp/.s.PGSQL.5432« fehlgeschlagen: "
                "FATAL:  Passwort-Authentifizierung für Benutzer »dba« fehlgeschlagen"}}),
       ReportOutcomeKind::kConnectRefused},
      {"a server answer that names a database is still a refused login",
       Record({{"08001",
                "connection to server failed: FATAL:  no pg_hba.conf entry for host "
                "\"10.0.0.1\", user \"dba\", database \"brimsel\""}}),
       ReportOutcomeKind::kConnectRefused},
      {"08001 with an unknown text keeps the password message", Record({{"08001", "Fehler"}}),
       ReportOutcomeKind::kConnectRefused},
      {"standard: unknown catalog", Record({{"3D000", "unknown database"}}),
       ReportOutcomeKind::kDatabaseMissing},
      {"MariaDB: access denied",
       NativeRecord("28000", 1045, "[ma-3.1.18]Access denied for user 'dba'@'localhost'"),
       ReportOutcomeKind::kConnectRefused},
      {"MariaDB: no server at the socket",
       NativeRecord("HY000", 2002, "[ma-3.1.18]Can't connect to local server through socket"),
       ReportOutcomeKind::kServerUnreachable},
      {"MariaDB: no server at the port",
       NativeRecord("HY000", 2003, "[ma-3.1.18]Can't connect to server on '127.0.0.1' (111)"),
       ReportOutcomeKind::kServerUnreachable},
      {"MariaDB: host unknown",
       NativeRecord("HY000", 2005, "[ma-3.1.18]Unknown server host 'x.invalid' (-2)"),
       ReportOutcomeKind::kServerUnreachable},
      {"MariaDB: unknown database", NativeRecord("42000", 1049, "[ma-3.1.18]Unknown database 'x'"),
       ReportOutcomeKind::kDatabaseMissing},
      {"another driver's native 2003 is no MariaDB error",
       NativeRecord("HY000", 2003, "[other]something"), ReportOutcomeKind::kConnectRefused},
  };
  for (const Case& c : cases) {
    // The 20 ms are far below the limit of 30 seconds, so the time rule for 08001 cannot apply and
    // the kind comes from the record alone.
    EXPECT_EQ(app::ClassifyConnectFailure(c.call, std::chrono::milliseconds(20), 30).kind, c.kind)
        << c.description;
  }
}

TEST(ClassifyReadFailure, ByStateAndNativeError) {
  struct Case {
    const char* description;
    db::OdbcCallRecord call;
    ReportOutcomeKind kind;
  };
  // Standard states and MariaDB's native errors lead to the same kinds, for example 42501 and
  // native 1142 both to kReadDenied. A failure that fits none of the known causes, such as 22P05,
  // ends as kReadIncomplete.
  const Case cases[] = {
      {"no right", Record({{"42501", "permission denied"}}, "SQLExecute"),
       ReportOutcomeKind::kReadDenied},
      {"MariaDB: no right",
       NativeRecord("42000", 1142, "[ma-3.1.18]SELECT command denied to user 'x'"),
       ReportOutcomeKind::kReadDenied},
      {"connection lost", Record({{"08S01", "connection lost"}}),
       ReportOutcomeKind::kConnectionLost},
      {"session terminated", Record({{"57P01", "terminating connection"}}),
       ReportOutcomeKind::kConnectionLost},
      {"MariaDB: gone away", NativeRecord("HY000", 2006, "[ma-3.1.18]Server has gone away"),
       ReportOutcomeKind::kConnectionLost},
      {"statement timeout", Record({{"57014", "canceling statement"}}),
       ReportOutcomeKind::kStatementEnded},
      {"MariaDB: time limit",
       NativeRecord("70100", 1969, "[ma-3.1.18]Query execution was interrupted"),
       ReportOutcomeKind::kStatementEnded},
      {"an encoding error", Record({{"22P05", "invalid byte sequence"}}),
       ReportOutcomeKind::kReadIncomplete},
  };
  for (const Case& c : cases) {
    const app::ReportOutcome outcome = app::ClassifyReadFailure(c.call, "Konfiguration");
    EXPECT_EQ(outcome.kind, c.kind) << c.description;
    // The table is passed through for every kind, the fallback included, so a message can always
    // name it.
    EXPECT_EQ(outcome.table, "Konfiguration") << c.description;
  }
}

TEST(DescribeFailedCall, EveryRecordBoundedAndShownInUtf8) {
  // One short message and one of 5000 characters: the limit below can only hold if long messages
  // are cut.
  db::OdbcCallRecord call = Record({{"01000", "first"}, {"08001", std::string(5000, 'x')}});
  call.diagnostics[0].native_error = 7;
  const std::string details = app::DescribeFailedCall("Verbindung", call);
  // The 56 characters are the heading with its line break (31), the first record with its line
  // break (18) and the state of the second (7). This shows that records keep their order and that
  // the native error 7 is printed.
  EXPECT_EQ(details.substr(0, 56), "Verbindung (SQLDriverConnect):\n[01000] (7) first\n[08001]");
  EXPECT_LT(details.size(), 1700u);
  db::OdbcCallRecord many = Record({});
  for (int i = 0; i < 50; ++i) many.diagnostics.push_back({"01000", i, "again"});
  const std::string bounded = app::DescribeFailedCall("Lesen", many);
  // Of the 50 records the first 8 are listed and the remaining 42 only counted, which keeps the
  // text short however many a driver returns.
  EXPECT_NE(bounded.find("(42 weitere)"), std::string::npos) << bounded;
}

TEST(ConnectFailureMessage, NamesTheCauseAndTheDataSource) {
  const std::string lead = app::kConnectFailedLead;
  // A refused login gives the fixed message as a whole, with neither the data source nor the
  // timeout worked into it.
  EXPECT_EQ(
      app::ConnectFailureMessage({ReportOutcomeKind::kConnectRefused, "08001"}, "BrimselN", 30),
      app::kConnectFailedMessage);
  // The state is again 08001, as for the refused login above, so the wording must follow the kind
  // and not the state.
  const std::string timeout =
      app::ConnectFailureMessage({ReportOutcomeKind::kNoAnswer, "08001"}, "BrimselN", 30);
  EXPECT_EQ(timeout.substr(0, lead.size()), lead);
  EXPECT_NE(timeout.find("'BrimselN' hat nicht innerhalb von 30 Sekunden geantwortet"),
            std::string::npos);
  // Within kSetUpFault the state picks the text: IM014 speaks of the 32-bit set-up, IM002 below of
  // a driver that is missing or cannot be loaded.
  const std::string bitness =
      app::ConnectFailureMessage({ReportOutcomeKind::kSetUpFault, "IM014"}, "brimsel.db", 30);
  EXPECT_NE(bitness.find("'brimsel.db' ist für 32-Bit-Programme eingerichtet, Quastor ist ein "
                         "64-Bit-Programm"),
            std::string::npos)
      << bitness;
  const std::string missing =
      app::ConnectFailureMessage({ReportOutcomeKind::kSetUpFault, "IM002"}, "BrimselN", 30);
  EXPECT_NE(missing.find("nicht installiert oder kann nicht geladen werden"), std::string::npos);
  // In these three cases another password would not help, so the text must not mention one and has
  // to send the user to the administrator instead.
  for (const std::string& text : {timeout, bitness, missing}) {
    EXPECT_EQ(text.find("Passwort"), std::string::npos) << text;
    EXPECT_NE(text.find("an den Administrator, der die Datenquelle eingerichtet hat."),
              std::string::npos)
        << text;
  }
}

}  // namespace
