// BuildReportText over real tables, read with the program's two fixed statements: PostgreSQL
// through psqlODBC for the content, SQLite through its ODBC driver for column types that
// PostgreSQL does not report (bit, tinyint, real, date, time).
#include "report/report_text.h"

#include "db/query.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace quastor::report {
namespace {

// Both queries set up as the login form sets them up, opened, turned into the report lines
// and closed again. An Open that fails for a missing table leaves its query without rows.
std::string ReportLines(db::WODBCTransaction& transaction) {
  db::WQuery einstellungen;
  db::WQuery konfiguration;
  test::OpenReportQueries(transaction, einstellungen, konfiguration);
  // An incomplete text shows up as such in every comparison.
  std::string lines = BuildReportText(einstellungen, konfiguration).value_or("<incomplete>");
  einstellungen.Close();
  konfiguration.Close();
  return lines;
}

// "0000100002...": a long value without a short period, so that a lost or doubled piece
// shows up. The same text as string_agg(lpad(i::text, 5, '0'), '') over 1..count.
std::string NumberedText(int count) {
  std::string text;
  char piece[8];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(piece, sizeof piece, "%05d", i);
    text += piece;
  }
  return text;
}

// Each line followed by a line feed.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).push_back('\n');
  return text;
}

// A char(10) value as the driver delivers it: padded with blanks.
std::string Char10(std::string value) {
  value.resize(10, ' ');
  return value;
}

class PostgresReportTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::OdbcSandbox::Instance(); }

  void SetUp() override {
    ASSERT_TRUE(server_.ok()) << server_.error();
    database_ = test::UniqueName("report");
    ASSERT_TRUE(server_.CreateDatabase(database_));
    ASSERT_TRUE(test::OdbcSandbox::Instance().AddUserDsn(
        test::OdbcSandbox::PostgresDsn(database_, server_, database_)));
    ASSERT_TRUE(Exec("CREATE SCHEMA dba;"));
  }

  void TearDown() override {
    transaction_.Disconnect();
    server_.Exec("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE);");
  }

  bool Exec(const std::string& sql) { return server_.Exec(sql, database_); }

  // Connected read-only with the server's account, as the Start action connects.
  std::string ReportLines() {
    transaction_.SetUpODBC();
    transaction_.SetAccessModeReadOnly();
    transaction_.SetDataSourceName(os::AnsiText(database_));
    transaction_.SetUserID(os::ConnectText(server_.user()));
    transaction_.SetPassword(os::ConnectSecret(server_.password()));
    if (!transaction_.Connect()) return "<not connected>";
    return report::ReportLines(transaction_);
  }

  static constexpr char kCreateEinstellungen[] =
      "CREATE TABLE dba.einstellungen (einstellung varchar(40), wert text);";
  static constexpr char kCreateKonfiguration[] =
      "CREATE TABLE dba.konfiguration (bestellnr integer, installiert char(10), "
      "demo varchar(20), demoanzahl integer);";

  test::PgServer server_;
  std::string database_;
  db::WODBCTransaction transaction_;
};

TEST_F(PostgresReportTextTest, SettingsAndConfigurationLines) {
  ASSERT_TRUE(Exec(kCreateEinstellungen));
  ASSERT_TRUE(Exec(kCreateKonfiguration));
  ASSERT_TRUE(
      Exec("INSERT INTO dba.einstellungen VALUES ('Version', NULL), "
           "  ('Firma', E'M\xC3\xBCller; S\xC3\xB6hne\\nGmbH'), ('Datenbank', 'nicht gefragt'), "
           "  ('Strasse', (SELECT string_agg(lpad(i::text, 5, '0'), '') "
           "               FROM generate_series(1, 1200) i)), "
           "  ('Ort', E'K\xC3\xB6ln\\r\\n'), ('Beginn', '12.03.2012');"
           "INSERT INTO dba.konfiguration VALUES (4711, 'J', 'N', 3), (NULL, 'abc', 'x', NULL), "
           "  (-5, 'N', '', -1), (2147483647, 'J;K', NULL, 0);"));

  // Rows of the settings in the table's order; a semicolon or a line feed in a value stays.
  // psqlODBC delivers the text in the client encoding the data source asks for: UTF-8 here, the
  // ANSI code page on Windows. char(10) keeps its padding; NULL numbers are 0; NULLs sort last.
  const std::string expected = Lines({
      "Version;",
      test::AsDelivered("Firma;M\xC3\xBCller; S\xC3\xB6hne\nGmbH",
                        "Firma;M\xFCller; S\xF6hne\nGmbH"),
      "Strasse;" + NumberedText(1200),
      test::AsDelivered("Ort;K\xC3\xB6ln\r\n", "Ort;K\xF6ln\r\n"),
      "Beginn;12.03.2012",
      "",
      "-5;" + Char10("N") + ";;-1",
      "4711;" + Char10("J") + ";N;3",
      "2147483647;" + Char10("J;K") + ";;0",
      "0;" + Char10("abc") + ";x;0",
  });
  EXPECT_EQ(ReportLines(), expected);
}

TEST_F(PostgresReportTextTest, CharacterAndNumericNumbers) {
  ASSERT_TRUE(Exec(kCreateEinstellungen));
  // Numbers spelled by the driver: varchar as stored, numeric in its character form.
  ASSERT_TRUE(
      Exec("CREATE TABLE dba.konfiguration (bestellnr varchar(30), installiert char(1), "
           "  demo char(1), demoanzahl numeric(14, 2));"
           "INSERT INTO dba.konfiguration VALUES (' 42 ', 'J', 'N', 2.5), ('0x1F', 'J', 'N', -5), "
           "  ('3000000000', 'J', 'N', 4294967296), ('abc', 'N', 'J', 0.99);"));
  EXPECT_EQ(ReportLines(),
            "\n"
            "42;J;N;2\n"
            "31;J;N;-5\n"
            "-1294967296;J;N;-1\n"
            "0;N;J;0\n");
}

TEST_F(PostgresReportTextTest, BothTablesEmpty) {
  ASSERT_TRUE(Exec(kCreateEinstellungen));
  ASSERT_TRUE(Exec(kCreateKonfiguration));
  EXPECT_EQ(ReportLines(), "\n");
}

TEST_F(PostgresReportTextTest, MissingSettingsTable) {
  ASSERT_TRUE(Exec(kCreateKonfiguration));
  ASSERT_TRUE(Exec("INSERT INTO dba.konfiguration VALUES (1, 'J', 'N', 2);"));
  EXPECT_EQ(ReportLines(), "\n1;" + Char10("J") + ";N;2\n");
}

// SQLite has no schemas: the tables live in a second database file attached as DBA on the
// same connection, so that the fixed statements find DBA.Einstellungen and DBA.Konfiguration.
class SqliteReportTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::OdbcSandbox::Instance(); }

  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    const std::string dsn = test::UniqueName("report_sqlite");
    ASSERT_TRUE(test::OdbcSandbox::Instance().AddUserDsn(
        test::OdbcSandbox::SqliteDsn(dsn, folder_.HostFile("main.db"), true)));
    transaction_.SetUpODBC();
    transaction_.SetDataSourceName(os::AnsiText(dsn));
    ASSERT_TRUE(transaction_.Connect());
    // The driver opens the files: their paths as the host names them.
    ASSERT_TRUE(Exec("ATTACH DATABASE '" + folder_.HostFile("dba.db") + "' AS DBA"));
  }

  void TearDown() override { transaction_.Disconnect(); }

  // One statement through the same connection; the SQLite library has no shell in the build.
  bool Exec(const std::string& sql) {
    db::WQuery statement;
    statement.SetPrepare(false);
    statement.SetSQL(sql);
    statement.Bind(transaction_);
    const bool ok = statement.Open();
    statement.Close();
    return ok;
  }

  test::TempDir folder_;
  db::WODBCTransaction transaction_;
};

TEST_F(SqliteReportTextTest, BitSmallintRealAndDate) {
  ASSERT_TRUE(Exec("CREATE TABLE DBA.Einstellungen (Einstellung varchar(20), Wert double)"));
  ASSERT_TRUE(Exec("INSERT INTO DBA.Einstellungen VALUES ('Version', -0.5)"));
  ASSERT_TRUE(
      Exec("CREATE TABLE DBA.Konfiguration (BestellNr smallint, installiert bit, "
           "Demo date, DemoAnzahl real)"));
  ASSERT_TRUE(Exec("INSERT INTO DBA.Konfiguration VALUES (7, 0, NULL, -1.5)"));
  ASSERT_TRUE(Exec("INSERT INTO DBA.Konfiguration VALUES (-3, 1, '2012-03-12', 2.5)"));
  EXPECT_EQ(ReportLines(transaction_),
            "Version;-0.500000\n"
            "\n"
            "-3;1;2012-03-12;2\n"
            "7;0;;0\n");
}

TEST_F(SqliteReportTextTest, TimeTimestampAndUnsigned) {
  ASSERT_TRUE(Exec("CREATE TABLE DBA.Einstellungen (Einstellung varchar(20), Wert timestamp)"));
  ASSERT_TRUE(Exec("INSERT INTO DBA.Einstellungen VALUES ('Beginn', '2012-03-12 07:05:00.5')"));
  ASSERT_TRUE(
      Exec("CREATE TABLE DBA.Konfiguration (BestellNr double, installiert time, "
           "Demo tinyint unsigned, DemoAnzahl date)"));
  ASSERT_TRUE(
      Exec("INSERT INTO DBA.Konfiguration VALUES (4294967303.9, '07:05:00', 200, "
           "'2012-03-12')"));
  EXPECT_EQ(ReportLines(transaction_),
            "Beginn;2012-03-12 07:05:00.500000000\n"
            "\n"
            "7;07:05:00;200;0\n");
}

}  // namespace
}  // namespace quastor::report
