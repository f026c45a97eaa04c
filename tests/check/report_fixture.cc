/*
 * Writes a report from real database tables and returns the bytes of the resulting file, once
 * through PostgreSQL and once through SQLite. Both paths build a Dialect, let the caller's inserts
 * turn it into SQL, run that after the CREATE statements and read the report back from the desktop
 * folder. PostgreSQL goes through a whole app::ReportRun, while SQLite drives the queries and the
 * report layer directly on one connection. A failed setup records a test failure and returns an
 * empty string.
 */
#include "tests/check/report_fixture.h"

#include "app/report_run.h"
#include "db/query.h"
#include "db/transaction.h"
#include "report/report_file.h"
#include "report/report_text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quastor::test {

// Binary mode keeps CR LF as written, also on Windows. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string CheckProgram() {
  const char* program = std::getenv("QUASTOR_CHECK_PROGRAM");
  // getenv returns null for an unset variable, and a std::string must not be built from null.
  return program != nullptr ? program : "";
}

// Scans left to right and continues behind each match, so inserted text is never searched again
// and `to` may contain `from`. Matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
// `from` must not be empty, since its length moves the search forward.
std::string Replace(std::string bytes, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t position = 0;
  for (std::size_t found; (found = bytes.find(from, position)) != std::string::npos;
       position = found + from.size()) {
    out.append(bytes, position, found - position).append(to);
  }
  return out.append(bytes, position);
}

// Returns the raw value behind the first match of the quoted name and colon, with quotes or
// brackets kept: in {"a":[1,2],"b":7} the field a gives [1,2] and b gives 7. The colon must follow
// the name directly.
std::string JsonField(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return "<missing>";
  std::size_t begin = at + key.size();
  std::size_t end = begin;
  if (json[begin] == '[') {
    // The array ends at the first closing bracket, so nested arrays do not fit here.
    end = json.find(']', begin) + 1;
  } else if (json[begin] == '"') {
    // A backslash steps over two characters, so an escaped quote does not end the value.
    end = begin + 1;
    while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
    ++end;
  } else {
    end = json.find_first_of(",}", begin);
  }
  return json.substr(begin, end - begin);
}

// The whole report run, as the Start action makes it.
std::string WritePostgresReport(const Inserts& inserts, const std::string& desktop) {
  PgServer server;
  if (!server.ok()) {
    ADD_FAILURE() << server.error();
    return "";
  }
  const std::string database = UniqueName("check");
  const Dialect dialect{
      "CREATE SCHEMA dba;"
      "CREATE TABLE dba.einstellungen (einstellung varchar(40), wert text);"
      "CREATE TABLE dba.konfiguration (bestellnr integer, installiert varchar(10), "
      "  demo varchar(10), demoanzahl integer);",
      "chr(13) || chr(10)",
      [](const std::string& unit, std::size_t times) {
        return "repeat(" + unit + ", " + std::to_string(times) + ")";
      },
      [](const std::string& demo, int rows) {
        return "INSERT INTO DBA.Konfiguration SELECT i, 'J', " + demo +
               ", i % 7 FROM generate_series(1, " + std::to_string(rows) + ") i;";
      }};
  // The first failing step skips the rest. One unique name serves as both the database and the
  // data source name.
  if (!server.CreateDatabase(database) ||
      !OdbcSandbox::Instance().AddUserDsn(OdbcSandbox::PostgresDsn(database, server, database)) ||
      !server.Exec(dialect.create + inserts(dialect), database)) {
    ADD_FAILURE() << "cannot set up database " << database;
    return "";
  }
  app::ReportOutcome outcome;
  {
    // The inner scope destroys the run before its database is dropped.
    app::ReportRun run;
    app::ReportRunInput input;
    input.data_source = os::AnsiText(database);
    input.report_name = os::AnsiText("brimseln");
    input.desktop_path = os::NativePath(desktop);
    input.user = os::ConnectText(server.user());
    input.password = os::ConnectSecret(os::Secret(server.password()));
    outcome = run.Run(std::move(input));
    run.Finish();
  }
  // FORCE ends sessions that are still connected, which would otherwise make the drop fail.
  server.Exec("DROP DATABASE IF EXISTS " + database + " WITH (FORCE);");
  EXPECT_EQ(outcome.kind, app::ReportOutcomeKind::kWritten) << outcome.sqlstate;
  return ReadWhole(desktop + "/" + report::kReportFileName);
}

// SQLite has no schemas: the tables live in a second file attached as DBA on the connection
// that reads them, with the program's two statements, and the report layer writes the file.
std::string WriteSqliteReport(const Inserts& inserts, const std::string& desktop) {
  const std::string dsn = UniqueName("check_sqlite");
  const TempDir database_folder;
  EXPECT_TRUE(OdbcSandbox::Instance().AddUserDsn(
      OdbcSandbox::SqliteDsn(dsn, database_folder.HostFile("main.db"), true)));
  // Declared after the folder, so it is destroyed before it on every return path.
  db::WODBCTransaction transaction;
  transaction.SetUpODBC();
  transaction.SetDataSourceName(os::AnsiText(dsn));
  if (!transaction.Connect()) {
    ADD_FAILURE() << "cannot connect to " << dsn;
    return "";
  }
  const Dialect dialect{
      "CREATE TABLE DBA.Einstellungen (Einstellung varchar(40), Wert text);"
      "CREATE TABLE DBA.Konfiguration (BestellNr integer, installiert varchar(10), "
      "  Demo varchar(10), DemoAnzahl integer);",
      "char(13, 10)",
      [](const std::string& unit, std::size_t times) {
        // SQLite has no repeat(): each zero byte becomes the hex digits 00, and each 00 becomes
        // one unit. For 3 times, 000000 turns into three units.
        return "replace(hex(zeroblob(" + std::to_string(times) + ")), '00', " + unit + ")";
      },
      [](const std::string& demo, int rows) {
        // Counts up from 1 in place of generate_series: for 3 rows, i is 1, 2 and 3.
        return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(rows) + ") INSERT INTO DBA.Konfiguration SELECT i, 'J', " + demo +
               ", i % 7 FROM n;";
      }};
  const auto exec = [&](const std::string& sql) {
    db::WQuery statement;
    statement.SetPrepare(false);
    statement.SetSQL(sql);
    statement.Bind(transaction);
    const bool ok = statement.Open();
    statement.Close();
    return ok;
  };
  bool ok = exec("ATTACH DATABASE '" + database_folder.HostFile("dba.db") + "' AS DBA");
  // The driver runs one statement a call.
  std::stringstream statements(dialect.create + inserts(dialect));
  // Splitting at every ';' relies on the rule that no literal holds one. Pieces of spaces only are
  // skipped, and the first failure ends the loop.
  for (std::string statement; ok && std::getline(statements, statement, ';');) {
    if (statement.find_first_not_of(" ") != std::string::npos) ok = exec(statement);
  }
  if (!ok) {
    ADD_FAILURE() << "cannot fill the SQLite tables";
    return "";
  }
  db::WQuery einstellungen;
  db::WQuery konfiguration;
  OpenReportQueries(transaction, einstellungen, konfiguration);
  std::string text = "brimsel.db\n";
  const bool read = report::AppendReportText(text, einstellungen, konfiguration);
  einstellungen.Close();
  konfiguration.Close();
  transaction.Disconnect();
  // Nothing is written when reading the queries failed, so a partial text never reaches the
  // desktop folder.
  if (!read || !report::WriteReportFileContent(os::NativePath(desktop), os::AnsiText(text))) {
    ADD_FAILURE() << "the report was not written";
    return "";
  }
  return ReadWhole(desktop + "/" + report::kReportFileName);
}

}  // namespace quastor::test
