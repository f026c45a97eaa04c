// The report run against MariaDB through MariaDB Connector/ODBC: each cause of a failed connect
// and a table the user may not read, told by the connector's native errors.
//
// Found by experiment (MariaDB 10.11, Connector/ODBC 3.1, unixODBC 2.3.11): a wrong password is
// 28000 with native 1045; an unknown database 42000 with 1049 (but 37000 with 1044, access
// denied, for a database the user has no right to, whether it exists or not); no server at the
// socket or at the port S1000 with 2002 (not 2003), an unknown host 2005; a SELECT the user has
// no right to 42000 with 1142.
//
// The server is the CTest fixture "mariadb" (tests/support/mariadb_server.sh), found through
// QUASTOR_TEST_MARIADB_STATE. Its database DBA is shared with report_text_mariadb_test (a
// resource lock keeps the two apart).
#include "app/report_run.h"
#include "db/query.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace app = quastor::app;
namespace db = quastor::db;
using app::ReportOutcomeKind;
using quastor::test::OdbcSandbox;
using quastor::test::TempDir;

namespace {

constexpr const char kDriver[] = QUASTOR_ODBC_DRIVER_DIR "/libmaodbc.so";

// A TCP port on the loopback where nothing listens.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) close(fd);
  return port;
}

class MariaDbReportRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OdbcSandbox::Instance();
    env_ = quastor::test::MariaDbServerEnvironment();
    ASSERT_TRUE(env_.count("MARIADB_SOCKET")) << "no MariaDB server: QUASTOR_TEST_MARIADB_STATE";
    admin_dsn_ = AddDsn({{"Socket", env_.at("MARIADB_SOCKET")}});
    admin_.SetUpODBC();
    admin_.SetDataSourceName(quastor::os::AnsiText(admin_dsn_));
    admin_.SetUserID(quastor::os::ConnectText(env_.at("MARIADB_USER")));
    admin_.SetPassword(quastor::os::ConnectSecret(env_.at("MARIADB_PASSWORD")));
    ASSERT_TRUE(admin_.Connect());
    ASSERT_TRUE(Exec("DROP DATABASE IF EXISTS DBA"));
    ASSERT_TRUE(Exec("CREATE DATABASE DBA CHARACTER SET utf8mb4"));
    ASSERT_TRUE(
        Exec("CREATE TABLE DBA.Einstellungen (Einstellung varchar(40), Wert varchar(200))"));
    ASSERT_TRUE(
        Exec("CREATE TABLE DBA.Konfiguration (BestellNr int, installiert varchar(1), "
             "Demo varchar(1), DemoAnzahl int)"));
    ASSERT_TRUE(Exec("INSERT INTO DBA.Konfiguration VALUES (1005, 'J', 'N', 0)"));
    Exec("DROP USER IF EXISTS 'anwender'@'localhost'");
    ASSERT_TRUE(Exec("CREATE USER 'anwender'@'localhost' IDENTIFIED BY 'richtig'"));
  }

  void TearDown() override {
    Exec("DROP USER IF EXISTS 'anwender'@'localhost'");
    Exec("DROP DATABASE IF EXISTS DBA");
    admin_.Disconnect();
  }

  bool Exec(const std::string& sql) {
    db::WQuery statement;
    statement.SetPrepare(false);
    statement.SetSQL(sql);
    statement.Bind(admin_);
    const bool ok = statement.Open();
    statement.Close();
    return ok;
  }

  std::string AddDsn(std::vector<std::pair<std::string, std::string>> keys) {
    const std::string name = quastor::test::UniqueName("maria");
    keys.insert(keys.begin(), {"Driver", kDriver});
    EXPECT_TRUE(OdbcSandbox::Instance().AddUserDsn({name, keys}));
    return name;
  }

  app::ReportOutcome Run(const std::string& dsn, const std::string& password) {
    app::ReportRun run;
    app::ReportOutcome outcome = run.Run(app::ReportRunInput{
        quastor::os::AnsiText(dsn), quastor::os::AnsiText("brimseln"),
        quastor::os::NativePath(desktop_.path()), quastor::os::ConnectText("anwender"),
        quastor::os::ConnectSecret(password), 30});
    run.Finish();
    return outcome;
  }

  std::map<std::string, std::string> env_;
  std::string admin_dsn_;
  db::WODBCTransaction admin_;
  TempDir desktop_;
};

TEST_F(MariaDbReportRunTest, ConnectFailuresAreToldByTheConnectorsNativeErrors) {
  ASSERT_TRUE(Exec("GRANT SELECT ON DBA.* TO 'anwender'@'localhost'"));
  // A database the user has no right to is "access denied" (1044) whether it exists or not:
  // only a right to it lets the server say that it does not exist.
  ASSERT_TRUE(Exec("GRANT SELECT ON gibt_es_nicht.* TO 'anwender'@'localhost'"));
  const std::string socket = env_.at("MARIADB_SOCKET");
  TempDir no_server;
  struct Case {
    const char* description;
    std::string dsn;
    std::string password;
    ReportOutcomeKind kind;
    const char* native;
  };
  const Case cases[] = {
      {"wrong password", AddDsn({{"Socket", socket}}), "falsch", ReportOutcomeKind::kConnectRefused,
       "(1045)"},
      {"database missing", AddDsn({{"Socket", socket}, {"Database", "gibt_es_nicht"}}), "richtig",
       ReportOutcomeKind::kDatabaseMissing, "(1049)"},
      {"no server at the socket", AddDsn({{"Socket", no_server.path() + "/mysqld.sock"}}),
       "richtig", ReportOutcomeKind::kServerUnreachable, "(2002)"},
      {"no server at the port",
       AddDsn({{"Server", "127.0.0.1"}, {"Port", std::to_string(ClosedPort())}}), "richtig",
       ReportOutcomeKind::kServerUnreachable, "(2002)"},
      {"host unknown", AddDsn({{"Server", "brimsel-server.invalid"}, {"Port", "3306"}}), "richtig",
       ReportOutcomeKind::kServerUnreachable, "(2005)"},
  };
  for (const Case& c : cases) {
    const app::ReportOutcome outcome = Run(c.dsn, c.password);
    EXPECT_EQ(outcome.kind, c.kind) << c.description << "\n" << outcome.details;
    EXPECT_NE(outcome.details.find(c.native), std::string::npos) << c.description << "\n"
                                                                 << outcome.details;
    EXPECT_EQ(outcome.details.find("richtig"), std::string::npos) << c.description;
  }
}

TEST_F(MariaDbReportRunTest, ATableTheUserMayNotReadIsNamed) {
  ASSERT_TRUE(Exec("GRANT SELECT ON DBA.Einstellungen TO 'anwender'@'localhost'"));
  const app::ReportOutcome outcome =
      Run(AddDsn({{"Socket", env_.at("MARIADB_SOCKET")}}), "richtig");
  EXPECT_EQ(outcome.kind, ReportOutcomeKind::kReadDenied) << outcome.details;
  EXPECT_EQ(outcome.table, "Konfiguration");
  EXPECT_NE(outcome.details.find("(1142)"), std::string::npos) << outcome.details;
}

}  // namespace
