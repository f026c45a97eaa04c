// BuildReportText over MariaDB through MariaDB Connector/ODBC: one value that the driver cannot
// convert to its C type empties that field and nothing else.
//
// Found by experiment (MariaDB 10.11, Connector/ODBC 3.1.15, unixODBC 2.3.11):
// - A TIME column holding '838:59:59' (MariaDB's TIME reaches beyond 24 h) is described as
//   SQL_TYPE_TIME; SQLGetData into SQL_C_TIME fails with 22008 ("Invalid datetime format") for
//   that value alone. The row's other columns, the next rows and the fetch are unaffected.
// - A DATE of '0000-00-00' arrives as NULL, and a negative TIME converts without complaint.
// - The SQLite ODBC driver gives NULL for what it cannot convert (a date 'abc', a time 'xx'),
//   never class 22, so there is no SQLite case of this.
// - psqlODBC reports an encoding error of the statement from SQLExecute (22P05, 22021), or,
//   with UseDeclareFetch, from the fetch of a later batch; never from SQLGetData.
// - Database names are case-sensitive: DBA.Konfiguration needs a database "DBA".
//
// The server is the CTest fixture "mariadb" (tests/support/mariadb_server.sh); this program finds
// it through QUASTOR_TEST_MARIADB_STATE. Linux only: the Windows suites run the host's drivers
// through Wine, and this case is the driver's, not the platform's.
#include "report/report_text.h"

#include "db/query.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace quastor::report {
namespace {

class MariaDbReportTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::OdbcSandbox::Instance(); }

  void SetUp() override {
    const std::map<std::string, std::string> env = quastor::test::MariaDbServerEnvironment();
    ASSERT_TRUE(env.count("MARIADB_SOCKET")) << "no MariaDB server: QUASTOR_TEST_MARIADB_STATE";
    const std::string dsn = test::UniqueName("report_mariadb");
    ASSERT_TRUE(test::OdbcSandbox::Instance().AddUserDsn(
        {dsn,
         {{"Driver", QUASTOR_ODBC_DRIVER_DIR "/libmaodbc.so"},
          {"Socket", env.at("MARIADB_SOCKET")}}}));
    transaction_.SetUpODBC();
    transaction_.SetAccessModeReadOnly();
    transaction_.SetDataSourceName(os::AnsiText(dsn));
    transaction_.SetUserID(os::ConnectText(env.at("MARIADB_USER")));
    transaction_.SetPassword(os::ConnectSecret(env.at("MARIADB_PASSWORD")));
    ASSERT_TRUE(transaction_.Connect());
    ASSERT_TRUE(Exec("DROP DATABASE IF EXISTS DBA"));
    ASSERT_TRUE(Exec("CREATE DATABASE DBA CHARACTER SET utf8mb4"));
  }

  void TearDown() override {
    Exec("DROP DATABASE IF EXISTS DBA");
    transaction_.Disconnect();
  }

  bool Exec(const std::string& sql) {
    db::WQuery statement;
    statement.SetPrepare(false);
    statement.SetSQL(sql);
    statement.Bind(transaction_);
    const bool ok = statement.Open();
    statement.Close();
    return ok;
  }

  // Both queries as the login form sets them up; nullopt for an incomplete text.
  std::optional<std::string> ReportLines() {
    db::WQuery einstellungen;
    db::WQuery konfiguration;
    test::OpenReportQueries(transaction_, einstellungen, konfiguration);
    return BuildReportText(einstellungen, konfiguration);
  }

  db::WODBCTransaction transaction_;
};

TEST_F(MariaDbReportTextTest, TimeBeyondADayEmptiesOnlyItsField) {
  ASSERT_TRUE(Exec("CREATE TABLE DBA.Einstellungen (Einstellung varchar(40), Wert time)"));
  ASSERT_TRUE(Exec("INSERT INTO DBA.Einstellungen VALUES ('Beginn', '838:59:59')"));
  ASSERT_TRUE(
      Exec("CREATE TABLE DBA.Konfiguration (BestellNr int, installiert time, Demo varchar(1), "
           "DemoAnzahl int)"));
  ASSERT_TRUE(
      Exec("INSERT INTO DBA.Konfiguration VALUES (1, '12:30:05', 'J', 2), "
           "(2, '838:59:59', 'N', 3), (3, '-838:59:59', 'J', 4), (4, NULL, 'N', 5), "
           "(5, '23:59:59', 'J', 6)"));
  EXPECT_EQ(ReportLines(),
            "Beginn;\n"
            "\n"
            "1;12:30:05;J;2\n"
            "2;;N;3\n"
            "3;;J;4\n"
            "4;;N;5\n"
            "5;23:59:59;J;6\n")
      << "the time beyond a day and the negative one are empty, the rows intact";
}

// The empty field is the driver's refusal of one value, not a fault that passes unseen: the
// same SQLSTATE the driver gave for it, which Quastor's ODBC log shows.
TEST_F(MariaDbReportTextTest, TheRefusedValueIsClass22FromSQLGetData) {
  ASSERT_TRUE(Exec("CREATE TABLE DBA.Einstellungen (Einstellung varchar(40), Wert varchar(40))"));
  ASSERT_TRUE(
      Exec("CREATE TABLE DBA.Konfiguration (BestellNr int, installiert varchar(1), Demo time, "
           "DemoAnzahl int)"));
  ASSERT_TRUE(Exec("INSERT INTO DBA.Konfiguration VALUES (7, 'J', '100:00:00', 1)"));
  db::WQuery query;
  query.SetCursorType(SQL_CURSOR_STATIC);
  query.SetSQL(db::kKonfigurationSQL);
  query.Bind(transaction_);
  ASSERT_TRUE(query.Open());
  ASSERT_TRUE(query.MoveFirst());
  EXPECT_TRUE(db::IsEmpty(query.GetValue(3)));
  EXPECT_EQ(query.LastFunction(), "SQLGetData");
  ASSERT_EQ(query.LastCall().diagnostics.size(), 1u);
  EXPECT_EQ(query.LastCall().diagnostics[0].sqlstate, "22008");
  EXPECT_EQ(std::get<db::WDVSLongRef>(query.GetValue(4)).value, 1);
  EXPECT_FALSE(query.MoveNext());
  EXPECT_FALSE(query.ReadFailed());
}

}  // namespace
}  // namespace quastor::report
