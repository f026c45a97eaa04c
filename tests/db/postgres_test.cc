// PostgreSQL through psqlODBC ("PostgreSQL ANSI"): the program's two fixed statements, the
// connection with real passwords, and how this driver reports its types.
//
// Quirks of psqlODBC 13 found by experiment:
// - SQL_FETCH_FIRST on a forward-only cursor fails ("isn't allowed with ForwardOnly cursor");
//   the static cursor, which this driver offers, is what makes MoveFirst work.
// - real is SQL_REAL, double precision SQL_FLOAT, bytea SQL_LONGVARBINARY, boolean a VARCHAR
//   "1"/"0", char(n) padded with blanks, numeric and bigint their character form.
// - Identifiers without quotes fold to lower case: DBA.Einstellungen is dba.einstellungen.
// - Failures after the login carry the server's own SQLSTATE, unmapped by the driver manager:
//   a missing table 42P01 (told apart: no rows from it), no right to read 42501, a
//   statement_timeout 57014, a terminated session 57P01, text the session's encoding cannot
//   hold 22P05. Without UseDeclareFetch the whole result is read in SQLExecute, so each of them
//   fails Open; with UseDeclareFetch=1 the rows come Fetch=n at a time and a session ended
//   while reading fails the next SQLExtendedFetch (57P01) after the rows already fetched.
// - The client encoding follows the locale that LC_ALL/LC_CTYPE/LANG name when connecting
//   (LATIN1 under de_DE.ISO-8859-1), not the process's current setlocale.
// - Several statements in one SQLExecDirect run as one implicit transaction: one failing
//   anywhere fails the call with its SQLSTATE and undoes the rest; CREATE DATABASE among them
//   fails (25001), alone in autocommit it runs.
//
// The cases that need the process's environment and output descriptors, which under Wine do not
// reach the host's driver, are in postgres_posix_test.cc.

#include "db/query.h"
#include "db/statements.h"
#include "db/transaction.h"
#include "tests/db/backends.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quastor::test {
namespace {

using db::WDataValue;

std::string Text(const WDataValue& value) {
  const auto* text = std::get_if<db::WDVCharRef>(&value);
  return text ? text->text : "<not text>";
}

class PostgresTest : public testing::Test {
 protected:
  void SetUp() override {
    OdbcSandbox::Instance();
    ASSERT_TRUE(backend_->Create()) << backend_->error();
    backend_->Prepare(transaction_);
  }

  // Every row of the query, each column as the driver's text or "<empty>".
  static std::vector<std::string> Rows(db::WQuery& query) {
    std::vector<std::string> rows;
    for (bool row = query.MoveFirst(); row; row = query.MoveNext()) {
      std::string line;
      for (int column = query.ColumnCount(); column >= 1; --column) {
        const WDataValue value = query.GetValue(column);
        std::string text = IsEmpty(value) ? "<empty>" : Text(value);
        if (const auto* number = std::get_if<db::WDVSLongRef>(&value)) {
          text = std::to_string(number->value);
        }
        line = text + (line.empty() ? "" : "|") + line;
      }
      rows.push_back(line);
    }
    return rows;
  }

  std::unique_ptr<Backend> backend_ = MakePostgresBackend();
  db::WODBCTransaction transaction_;
};

constexpr const char kBrimselTables[] =
    "CREATE SCHEMA dba;"
    "CREATE TABLE dba.einstellungen (einstellung varchar(40), wert varchar(200));"
    "CREATE TABLE dba.konfiguration (bestellnr integer, installiert char(1), demo char(1),"
    "                                demoanzahl integer);";

// Every test's set-up goes through Exec: a statement that fails in the middle of a batch must fail
// the call, and what follows it must not run.
TEST_F(PostgresTest, SetUpStopsAtAFailingStatementAndSaysSo) {
  ASSERT_TRUE(backend_->Exec("CREATE TABLE t (n integer);"));
  EXPECT_FALSE(
      backend_->Exec("INSERT INTO t VALUES (1); INSERT INTO no_such_table VALUES (2);"
                     "INSERT INTO t VALUES (3);"));
  db::WQuery query;
  ASSERT_TRUE(ConnectAndOpen(transaction_, query, "SELECT n FROM t WHERE n = 3"));
  EXPECT_FALSE(query.MoveFirst());
  EXPECT_FALSE(query.ReadFailed());
}

TEST_F(PostgresTest, FixedStatementsRunUnchangedAndGiveTheirRows) {
  ASSERT_TRUE(
      backend_->Exec(std::string(kBrimselTables) +
                     "INSERT INTO dba.einstellungen VALUES"
                     " ('Version', '7.2'), ('Farbe', 'blau'), ('Firma', 'Muster GmbH'),"
                     " ('Ort', NULL), ('version', 'klein'), ('Strasse', 'Hauptstr. 1'),"
                     " ('Beginn', '2001-04-01');"
                     "INSERT INTO dba.konfiguration VALUES"
                     " (4711, 'J', 'N', 0), (815, 'N', 'J', 30), (NULL, 'J', NULL, NULL);"));
  db::WQuery einstellungen;
  db::WQuery konfiguration;
  einstellungen.SetSQL(db::kEinstellungenSQL);
  konfiguration.SetSQL(db::kKonfigurationSQL);
  for (db::WQuery* query : {&einstellungen, &konfiguration}) {
    query->SetCursorType(SQL_CURSOR_STATIC);
    query->Bind(transaction_);
  }
  ASSERT_TRUE(transaction_.Connect());
  ASSERT_TRUE(einstellungen.Open());
  ASSERT_TRUE(konfiguration.Open());

  // No ORDER BY: the database's order, so compared as a set.
  std::vector<std::string> settings = Rows(einstellungen);
  std::sort(settings.begin(), settings.end());
  EXPECT_EQ(settings,
            (std::vector<std::string>{"Beginn|2001-04-01", "Firma|Muster GmbH", "Ort|<empty>",
                                      "Strasse|Hauptstr. 1", "Version|7.2"}));
  // ORDER BY BestellNr puts NULL last in PostgreSQL.
  EXPECT_EQ(Rows(konfiguration),
            (std::vector<std::string>{"815|N|J|30", "4711|J|N|0", "<empty>|J|<empty>|<empty>"}));
  EXPECT_TRUE(IsEmpty(konfiguration.GetValue(0)));
  EXPECT_TRUE(IsEmpty(konfiguration.GetValue(5)));
}

TEST_F(PostgresTest, SettingsQueryWithoutTheFiveSettingsOpensEmpty) {
  ASSERT_TRUE(backend_->Exec(std::string(kBrimselTables) +
                             "INSERT INTO dba.einstellungen VALUES ('Farbe', 'blau'),"
                             " ('VERSION', '1'), ('Ort ', 'x');"));
  db::WQuery einstellungen;
  einstellungen.SetSQL(db::kEinstellungenSQL);
  einstellungen.SetCursorType(SQL_CURSOR_STATIC);
  einstellungen.Bind(transaction_);
  ASSERT_TRUE(transaction_.Connect());
  EXPECT_TRUE(einstellungen.Open());
  EXPECT_FALSE(einstellungen.MoveFirst());
}

TEST_F(PostgresTest, MissingKonfigurationTableFailsOpen) {
  ASSERT_TRUE(backend_->Exec("CREATE SCHEMA dba;"));
  db::WQuery konfiguration;
  konfiguration.SetSQL(db::kKonfigurationSQL);
  konfiguration.Bind(transaction_);
  ASSERT_TRUE(transaction_.Connect());
  EXPECT_FALSE(konfiguration.Open());
  EXPECT_TRUE(konfiguration.OpenFailedForMissingTable());
  EXPECT_FALSE(konfiguration.MoveFirst());
  EXPECT_TRUE(IsEmpty(konfiguration.GetValue(1)));
}

// A data source on the same database whose cursor fetches as it goes, `rows` at a time.
std::string DeclareFetchDsn(const Backend& backend, int rows) {
  DsnSection section =
      OdbcSandbox::PostgresDsn(backend.dsn() + "_fetch", PgServer(), backend.dsn());
  section.keys.emplace_back("UseDeclareFetch", "1");
  section.keys.emplace_back("Fetch", std::to_string(rows));
  OdbcSandbox::Instance().AddUserDsn(section);
  return section.name;
}

// The SQLSTATEs of a call's diagnostic records, in order.
std::vector<std::string> States(const db::OdbcCallRecord& call) {
  std::vector<std::string> states;
  for (const db::OdbcDiagnostic& diagnostic : call.diagnostics) {
    states.push_back(diagnostic.sqlstate);
  }
  return states;
}

using States_ = std::vector<std::string>;

TEST_F(PostgresTest, SessionEndedWhileReadingIsAReadFailureNotTheEnd) {
  ASSERT_TRUE(
      backend_->Exec("CREATE TABLE t (n integer);"
                     "INSERT INTO t SELECT generate_series(1, 1000);"));
  transaction_.SetDataSourceName(os::AnsiText(DeclareFetchDsn(*backend_, 10)));
  for (bool terminate : {false, true}) {
    db::WQuery query;
    ASSERT_TRUE(ConnectAndOpen(transaction_, query, "SELECT n FROM t ORDER BY n"));
    int rows = 0;
    for (bool row = query.MoveFirst(); row; row = query.MoveNext()) {
      if (++rows == 25 && terminate) {
        ASSERT_TRUE(
            backend_->Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                           " WHERE datname = current_database() AND pid <> pg_backend_pid();"));
      }
    }
    if (terminate) {
      // The rows already fetched in the batch are served, then the next fetch fails.
      EXPECT_LT(rows, 1000);
      EXPECT_EQ(query.LastFunction(), "SQLExtendedFetch");
      EXPECT_EQ(States(query.LastCall()), States_{"57P01"});
    } else {
      EXPECT_EQ(rows, 1000);
    }
    EXPECT_EQ(query.ReadFailed(), terminate) << (terminate ? "terminated" : "read to the end");
  }
}

// Each way the server can refuse the statement after the login makes Open fail; only a
// missing table is told apart from the rest, by its SQLSTATE.
TEST_F(PostgresTest, OpenFailsForAMissingTableAndForOtherReasonsToldApart) {
  ASSERT_TRUE(
      backend_->Exec("CREATE TABLE secret (n integer); CREATE TABLE t (n integer);"
                     "INSERT INTO t VALUES (1);"));
  struct Case {
    const char* what;
    const char* role_setup;  // after CREATE ROLE <role>; "%" stands for the role
    const char* sql;
    const char* sqlstate;
    bool missing_table;
  };
  const Case cases[] = {
      {"missing table", "", "SELECT n FROM no_such_table", "42P01", true},
      {"no right to read", "", "SELECT n FROM secret", "42501", false},
      {"statement timeout", "ALTER ROLE % SET statement_timeout = '50ms';",
       "SELECT n, pg_sleep(0.5) FROM t", "57014", false},
      {"session terminated", "", "SELECT pg_terminate_backend(pg_backend_pid()) FROM t", "57P01",
       false},
  };
  for (const Case& c : cases) {
    const std::string role = UniqueName("role");
    std::string setup = c.role_setup;
    if (const auto at = setup.find('%'); at != std::string::npos) setup.replace(at, 1, role);
    ASSERT_TRUE(backend_->Exec("CREATE ROLE " + role + " LOGIN PASSWORD 'pw';" + setup +
                               "GRANT SELECT ON t TO " + role + ";"));
    db::WODBCTransaction transaction;
    backend_->Prepare(transaction);
    transaction.SetUserID(os::ConnectText(role));
    transaction.SetPassword(os::ConnectSecret("pw"));
    db::WQuery query;
    EXPECT_FALSE(ConnectAndOpen(transaction, query, c.sql)) << c.what;
    EXPECT_EQ(query.LastFunction(), "SQLExecute") << c.what;
    EXPECT_EQ(States(query.LastCall()), States_{c.sqlstate}) << c.what;
    EXPECT_EQ(query.OpenFailedForMissingTable(), c.missing_table) << c.what;
    backend_->Exec("DROP OWNED BY " + role + "; DROP ROLE " + role + ";");
  }
}

// That nothing is printed on the way is checked in postgres_posix_test.cc.
TEST_F(PostgresTest, WrongPasswordFailsAndTheSameTransactionConnectsLater) {
  transaction_.SetPassword(os::ConnectSecret(backend_->password() + "x"));
  EXPECT_FALSE(transaction_.Connect());
  transaction_.SetDataSourceName(os::AnsiText("no_such_data_source"));
  transaction_.SetPassword(os::ConnectSecret(backend_->password()));
  EXPECT_FALSE(transaction_.Connect());
  EXPECT_FALSE(transaction_.IsConnected());
  EXPECT_TRUE(transaction_.HasConnectionHandle());

  transaction_.SetDataSourceName(os::AnsiText(backend_->dsn()));
  EXPECT_TRUE(transaction_.Connect());
  EXPECT_TRUE(transaction_.IsConnected());
}

TEST_F(PostgresTest, PasswordsWithConnectStringSyntaxConnect) {
  // Each reaches the server unchanged only if the braces of the connect string are right.
  const char* passwords[] = {"a;b", "x}y", "{kl}am;mer}", "}", "semi;", "p=q r"};
  for (const char* password : passwords) {
    const std::string role = UniqueName("role");
    std::string literal;
    for (const char* c = password; *c; ++c) literal += (*c == '\'') ? "''" : std::string(1, *c);
    ASSERT_TRUE(backend_->Exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + literal + "';"));
    db::WODBCTransaction transaction;
    backend_->Prepare(transaction);
    transaction.SetUserID(os::ConnectText(role));
    transaction.SetPassword(os::ConnectSecret(password));
    EXPECT_TRUE(transaction.Connect()) << "password " << password;
    transaction.SetPassword(os::ConnectSecret(std::string(password) + "}"));
    EXPECT_FALSE(transaction.Connect()) << "a wrong password next to " << password;
    backend_->Exec("DROP ROLE " + role + ";");
  }
}

TEST_F(PostgresTest, StaticCursorMakesMoveFirstWork) {
  ASSERT_TRUE(backend_->Exec("CREATE TABLE t (n integer); INSERT INTO t VALUES (1), (2);"));
  db::WQuery static_query;
  db::WQuery forward_query;
  static_query.SetCursorType(SQL_CURSOR_STATIC);
  forward_query.SetCursorType(SQL_CURSOR_FORWARD_ONLY);
  for (db::WQuery* query : {&static_query, &forward_query}) {
    query->SetSQL("SELECT n FROM t ORDER BY n");
    query->Bind(transaction_);
  }
  ASSERT_TRUE(transaction_.Connect());
  EXPECT_EQ(static_query.CursorType(), SQL_CURSOR_STATIC);
  EXPECT_EQ(forward_query.CursorType(), SQL_CURSOR_FORWARD_ONLY);

  ASSERT_TRUE(static_query.Open());
  EXPECT_TRUE(static_query.MoveFirst());
  ASSERT_TRUE(forward_query.Open());
  EXPECT_FALSE(forward_query.MoveFirst()) << "psqlODBC refuses FETCH_FIRST when forward-only";
  EXPECT_TRUE(forward_query.MoveNext());
}

// Each column type against the representation its SQL type selects, with its value.
TEST_F(PostgresTest, EachTypeLandsInItsRepresentation) {
  ASSERT_TRUE(backend_->Exec(
      "CREATE TABLE t (i integer, s smallint, r real, d double precision, dt date, tm time,"
      "                ts timestamp, b bytea, c char(5), v varchar(10), tx text, bi bigint,"
      "                n numeric(6,2), bo boolean);"
      "INSERT INTO t VALUES (-2147483648, -32768, 1.5, -2.25, '2024-02-29', '23:59:58',"
      "  '1999-12-31 23:59:59.5', '\\x00ff4100', 'ab', 'vv', 'Text', 9007199254740993,"
      "  -1234.5, true);"));
  db::WQuery query;
  ASSERT_TRUE(ConnectAndOpen(transaction_, query, "SELECT * FROM t"));
  ASSERT_TRUE(query.MoveFirst());

  EXPECT_EQ(std::get<db::WDVSLongRef>(query.GetValue(1)).value, -2147483647 - 1);
  EXPECT_EQ(std::get<db::WDVSShortRef>(query.GetValue(2)).value, -32768);
  EXPECT_EQ(std::get<db::WDVFloatRef>(query.GetValue(3)).value, 1.5f);
  EXPECT_EQ(std::get<db::WDVDoubleRef>(query.GetValue(4)).value, -2.25);
  const DATE_STRUCT date = std::get<db::WDVDateRef>(query.GetValue(5)).value;
  EXPECT_EQ(std::tie(date.year, date.month, date.day), std::make_tuple(2024, 2, 29));
  const TIME_STRUCT time = std::get<db::WDVTimeRef>(query.GetValue(6)).value;
  EXPECT_EQ(std::tie(time.hour, time.minute, time.second), std::make_tuple(23, 59, 58));
  const TIMESTAMP_STRUCT stamp = std::get<db::WDVTimeStampRef>(query.GetValue(7)).value;
  EXPECT_EQ(std::tie(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second),
            std::make_tuple(1999, 12, 31, 23, 59, 59));
  EXPECT_EQ(stamp.fraction, 500'000'000u);
  EXPECT_EQ(std::get<db::WDVBinaryRef>(query.GetValue(8)).bytes, std::string("\0\xff"
                                                                             "A\0",
                                                                             4));
  EXPECT_EQ(Text(query.GetValue(9)), "ab   ");
  EXPECT_EQ(Text(query.GetValue(10)), "vv");
  EXPECT_EQ(Text(query.GetValue(11)), "Text");
  EXPECT_EQ(Text(query.GetValue(12)), "9007199254740993");
  EXPECT_EQ(Text(query.GetValue(13)), "-1234.50");
  EXPECT_EQ(Text(query.GetValue(14)), "1");
}

TEST_F(PostgresTest, LongBinaryArrivesWhole) {
  ASSERT_TRUE(backend_->Exec(
      "CREATE TABLE t (b bytea);"
      "INSERT INTO t SELECT string_agg(decode(lpad(to_hex(i % 256), 2, '0'), 'hex'), ''"
      "  ORDER BY i) FROM generate_series(0, 99999) AS i;"));
  db::WQuery query;
  ASSERT_TRUE(ConnectAndOpen(transaction_, query, "SELECT b FROM t"));
  ASSERT_TRUE(query.MoveFirst());
  const std::string bytes = std::get<db::WDVBinaryRef>(query.GetValue(1)).bytes;
  ASSERT_EQ(bytes.size(), 100'000u);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(static_cast<unsigned char>(bytes[i]), i % 256) << "at byte " << i;
  }
}

}  // namespace
}  // namespace quastor::test
