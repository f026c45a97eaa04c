// brmskonf-check, the program itself, over reports that Quastor's own code wrote from real
// tables (PostgreSQL through psqlODBC by the whole report run, SQLite through its ODBC driver by
// the report layer) and over copies altered as mail clients, editors and people alter them:
// the verdict, the reason and the exit code of each. The same program runs under Wine against
// the Windows build.
#include "app/report_run.h"
#include "db/query.h"
#include "db/transaction.h"
#include "report/report_file.h"
#include "report/report_text.h"
#include "tests/check/run_program.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace quastor {
namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string CheckProgram() {
  const char* program = std::getenv("QUASTOR_CHECK_PROGRAM");
  return program != nullptr ? program : "";
}

// What the kinds of report hold, per SQL dialect. Values with CR LF, common in Windows
// databases, stand in the file as CR CR LF: Quastor writes each LF of the text as CR LF.
enum class Kind { kRows, kEmpty, kLong, kCrLf, kLongCrLf };
constexpr Kind kKinds[] = {Kind::kRows, Kind::kEmpty, Kind::kLong, Kind::kCrLf, Kind::kLongCrLf};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kRows:
      return "rows";
    case Kind::kEmpty:
      return "empty tables";
    case Kind::kLong:
      return "long values";
    case Kind::kCrLf:
      return "values with CR LF";
    case Kind::kLongCrLf:
      break;
  }
  return "long values and many rows with CR LF";
}

constexpr int kLongRows = 3000;
constexpr std::size_t kLongValue = 100000;  // beyond what the checker keeps for the display

struct Dialect {
  std::string create;  // both tables in schema DBA
  std::string crlf;    // an expression of CR LF
  // An expression of kLongValue characters, `unit` repeated (a quoted literal of 2 or 4 bytes).
  std::function<std::string(const std::string& unit, std::size_t times)> repeated;
  // kLongRows configuration rows, with `demo` (an expression) as each row's Demo.
  std::function<std::string(const std::string& demo)> many_rows;
};

std::string Inserts(Kind kind, const Dialect& dialect) {
  const std::string crlf = " || " + dialect.crlf + " || ";
  switch (kind) {
    case Kind::kEmpty:
      return "";
    case Kind::kRows:
      return "INSERT INTO DBA.Einstellungen VALUES ('Version', '7.4.2'), "
             "('Firma', 'M\xC3\xBCller & S\xC3\xB6hne'), ('Strasse', 'Hauptstr. 1'), "
             "('Ort', 'K\xC3\xB6ln'), ('Beginn', '12.03.2012'), ('Datenbank', 'nicht gefragt');"
             "INSERT INTO DBA.Konfiguration VALUES (1020, 'N', 'J', 30), (1005, 'J', 'N', 0), "
             "(7, 'J', 'J', 2);";
    case Kind::kLong:
      return "INSERT INTO DBA.Einstellungen VALUES ('Version', '7.4.2'), ('Strasse', " +
             dialect.repeated("'ab'", kLongValue / 2) + ");" + dialect.many_rows("'N'");
    case Kind::kCrLf:
      return "INSERT INTO DBA.Einstellungen VALUES ('Version', '7.4.2'), "
             "('Firma', 'M\xC3\xBCller'" +
             crlf +
             "'& S\xC3\xB6hne'), ('Ort', 'K\xC3\xB6ln');"
             "INSERT INTO DBA.Konfiguration VALUES (1020, 'N', 'J'" +
             crlf +
             "'', 30), "
             "(1005, 'J', 'N', 0);";
    case Kind::kLongCrLf:
      break;
  }
  return "INSERT INTO DBA.Einstellungen VALUES ('Version', '7.4.2'), ('Strasse', " +
         dialect.repeated("'ab'" + crlf + "''", kLongValue / 4) + ");" +
         dialect.many_rows("'N'" + crlf + "'x'");
}

// The verdict as the program's JSON states it.
struct Expected {
  const char* verdict;
  const char* reason;   // nullptr for none
  const char* changes;  // the JSON array
  int exit_code;
};

struct Alteration {
  const char* name;
  std::function<std::string(const std::string&)> alter;
  Expected expected;
};

std::string Replace(std::string bytes, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t position = 0;
  for (std::size_t found; (found = bytes.find(from, position)) != std::string::npos;
       position = found + from.size()) {
    out.append(bytes, position, found - position).append(to);
  }
  return out.append(bytes, position);
}

const std::vector<Alteration>& Alterations() {
  static const std::vector<Alteration> alterations = {
      {"as written", [](const std::string& b) { return b; }, {"unchanged", nullptr, "[]", 0}},
      // A byte in the middle of the text (after the digest line), a letter or digit either way.
      {"one byte changed",
       [](std::string b) {
         std::size_t at = 34 + (b.size() - 34) / 2;
         while (b[at] == '\r' || b[at] == '\n') ++at;
         b[at] = b[at] == 'x' ? 'y' : 'x';
         return b;
       },
       {"changed", "content", "[]", 1}},
      {"LF line ends",
       [](const std::string& b) { return Replace(b, "\r\n", "\n"); },
       {"changed", "line_ends", "[\"line_ends\"]", 1}},
      {"CR doubled by a mail client",
       [](const std::string& b) { return Replace(b, "\r\n", "\r\r\n"); },
       {"changed", "line_ends", "[\"line_ends\"]", 1}},
      {"a BOM",
       [](const std::string& b) { return "\xEF\xBB\xBF" + b; },
       {"changed", "editor", "[\"byte_order_mark\"]", 1}},
      {"a trailing blank line",
       [](const std::string& b) { return b + "\r\n"; },
       {"changed", "editor", "[\"trailing_blank_line\"]", 1}},
      {"the digest in upper case",
       [](std::string b) {
         for (std::size_t i = 0; i < 32; ++i) {
           if (b[i] >= 'a' && b[i] <= 'f') b[i] = static_cast<char>(b[i] - 'a' + 'A');
         }
         return b;
       },
       {"not_a_report", "digest_upper_case", "[]", 2}},
      // The last line gone, the file still ending with a line end.
      {"cut at a line end",
       [](const std::string& b) { return b.substr(0, b.rfind("\r\n", b.size() - 3) + 2); },
       {"changed", "content", "[]", 1}},
      // The three bytes in front of the digested text ("bri").
      {"the name's first byte changed",
       [](std::string b) {
         b[34] = 'x';
         return b;
       },
       {"changed", "content", "[]", 1}},
      {"an empty file",
       [](const std::string&) { return std::string(); },
       {"not_a_report", "empty", "[]", 2}},
      {"no digest line",
       [](const std::string& b) { return b.substr(34); },
       {"not_a_report", "no_digest_line", "[]", 2}},
  };
  return alterations;
}

// The field "name" of a one-line JSON object: the text up to the next comma outside quotes is
// enough for the flat values checked here.
std::string JsonField(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return "<missing>";
  std::size_t begin = at + key.size();
  std::size_t end = begin;
  if (json[begin] == '[') {
    end = json.find(']', begin) + 1;
  } else if (json[begin] == '"') {
    end = begin + 1;
    while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
    ++end;
  } else {
    end = json.find_first_of(",}", begin);
  }
  return json.substr(begin, end - begin);
}

std::string Quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

class CheckTableTest : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { test::OdbcSandbox::Instance(); }

  void SetUp() override {
    ASSERT_FALSE(CheckProgram().empty()) << "QUASTOR_CHECK_PROGRAM is not set";
    ASSERT_FALSE(folder_.path().empty());
  }

  bool IsPostgres() const { return std::string(GetParam()) == "PostgreSQL"; }

  // The report Quastor writes for the kind of data; empty when it could not be written.
  std::string WriteReport(Kind kind, const std::string& desktop) {
    return IsPostgres() ? WritePostgresReport(kind, desktop) : WriteSqliteReport(kind, desktop);
  }

  // The whole report run, as the Start action makes it.
  std::string WritePostgresReport(Kind kind, const std::string& desktop) {
    test::PgServer server;
    if (!server.ok()) {
      ADD_FAILURE() << server.error();
      return "";
    }
    const std::string database = test::UniqueName("check");
    const Dialect dialect{
        "CREATE SCHEMA dba;"
        "CREATE TABLE dba.einstellungen (einstellung varchar(40), wert text);"
        "CREATE TABLE dba.konfiguration (bestellnr integer, installiert varchar(10), "
        "  demo varchar(10), demoanzahl integer);",
        "chr(13) || chr(10)",
        [](const std::string& unit, std::size_t times) {
          return "repeat(" + unit + ", " + std::to_string(times) + ")";
        },
        [](const std::string& demo) {
          return "INSERT INTO DBA.Konfiguration SELECT i, 'J', " + demo +
                 ", i % 7 FROM generate_series(1, " + std::to_string(kLongRows) + ") i;";
        }};
    if (!server.CreateDatabase(database) ||
        !test::OdbcSandbox::Instance().AddUserDsn(
            test::OdbcSandbox::PostgresDsn(database, server, database)) ||
        !server.Exec(dialect.create + Inserts(kind, dialect), database)) {
      ADD_FAILURE() << "cannot set up database " << database;
      return "";
    }
    app::ReportOutcome outcome;
    {
      app::ReportRun run;
      app::ReportRunInput input;
      input.data_source = database;
      input.report_name = "brimseln";
      input.desktop_path = desktop;
      input.user = server.user();
      input.password = db::Secret(server.password());
      outcome = run.Run(std::move(input));
      run.Finish();
    }
    server.Exec("DROP DATABASE IF EXISTS " + database + " WITH (FORCE);");
    EXPECT_EQ(outcome.kind, app::ReportOutcomeKind::kWritten) << outcome.sqlstate;
    return ReadWhole(desktop + "/" + report::kReportFileName);
  }

  // SQLite has no schemas: the tables live in a second file attached as DBA on the connection
  // that reads them, with the program's two statements, and the report layer writes the file.
  std::string WriteSqliteReport(Kind kind, const std::string& desktop) {
    const std::string dsn = test::UniqueName("check_sqlite");
    const test::TempDir database_folder;
    EXPECT_TRUE(test::OdbcSandbox::Instance().AddUserDsn(
        test::OdbcSandbox::SqliteDsn(dsn, database_folder.HostFile("main.db"), true)));
    db::WODBCTransaction transaction;
    transaction.SetUpODBC();
    transaction.SetDataSourceName(dsn);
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
          return "replace(hex(zeroblob(" + std::to_string(times) + ")), '00', " + unit + ")";
        },
        [](const std::string& demo) {
          return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(kLongRows) + ") INSERT INTO DBA.Konfiguration SELECT i, 'J', " +
                 demo + ", i % 7 FROM n;";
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
    std::stringstream statements(dialect.create + Inserts(kind, dialect));
    for (std::string statement; ok && std::getline(statements, statement, ';');) {
      if (statement.find_first_not_of(" ") != std::string::npos) ok = exec(statement);
    }
    if (!ok) {
      ADD_FAILURE() << "cannot fill the SQLite tables";
      return "";
    }
    db::WQuery einstellungen;
    db::WQuery konfiguration;
    test::OpenReportQueries(transaction, einstellungen, konfiguration);
    std::string text = "brimsel.db\n";
    const bool read = report::AppendReportText(text, einstellungen, konfiguration);
    einstellungen.Close();
    konfiguration.Close();
    transaction.Disconnect();
    if (!read || !report::WriteReportFileContent(desktop, text)) {
      ADD_FAILURE() << "the report was not written";
      return "";
    }
    return ReadWhole(desktop + "/" + report::kReportFileName);
  }

  test::TempDir folder_;
};

TEST_P(CheckTableTest, VerdictReasonAndExitCodeOfEachAlteration) {
  std::vector<std::string> all_files;
  for (const Kind kind : kKinds) {
    SCOPED_TRACE(KindName(kind));
    const test::TempDir desktop;
    const std::string report = WriteReport(kind, desktop.path());
    ASSERT_GT(report.size(), 34u);
    for (const Alteration& alteration : Alterations()) {
      SCOPED_TRACE(alteration.name);
      const std::string file =
          folder_.File(std::to_string(int(kind)) + "-" + std::to_string(all_files.size()) + ".dat");
      ASSERT_TRUE(test::WriteFile(file, alteration.alter(report)));
      all_files.push_back(file);
      const test::ProgramOutput run = test::RunProgram(CheckProgram(), {"--json", file});
      const Expected& expected = alteration.expected;
      EXPECT_EQ(JsonField(run.output, "verdict"), Quoted(expected.verdict)) << run.output;
      EXPECT_EQ(JsonField(run.output, "reason"), Quoted(expected.reason)) << run.output;
      EXPECT_EQ(JsonField(run.output, "changes"), expected.changes) << run.output;
      EXPECT_EQ(run.exit_code, expected.exit_code);
      if (expected.exit_code != 0) continue;

      // The unchanged report's lines, its values decoded from the code page the driver delivered
      // them in (SQLite: as stored, UTF-8).
      const unsigned code_page = IsPostgres() ? test::PostgresTextCodePage() : 65001;
      const test::ProgramOutput shown = test::RunProgram(
          CheckProgram(), {"--json", "--code-page", std::to_string(code_page), file});
      const std::string rows = JsonField(shown.output, "configuration_rows");
      EXPECT_EQ(JsonField(shown.output, "data_source"),
                IsPostgres() ? "\"brimseln\"" : "\"brimsel.db\"");
      switch (kind) {
        case Kind::kRows:
          EXPECT_EQ(rows, "3");
          EXPECT_NE(shown.output.find("{\"name\":\"Firma\",\"value\":\"M\xC3\xBCller & "
                                      "S\xC3\xB6hne\"}"),
                    std::string::npos)
              << shown.output;
          EXPECT_EQ(JsonField(shown.output, "truncated"), "false");
          break;
        case Kind::kEmpty:
          EXPECT_EQ(rows, "0");
          EXPECT_EQ(JsonField(shown.output, "settings"), "[]");
          break;
        case Kind::kLong:
          EXPECT_EQ(rows, std::to_string(kLongRows));
          EXPECT_EQ(JsonField(shown.output, "truncated"), "true");
          break;
        case Kind::kCrLf:
          // The value's line break is CR LF again.
          EXPECT_NE(shown.output.find("{\"name\":\"Firma\",\"value\":\"M\xC3\xBCller\\r"),
                    std::string::npos)
              << shown.output;
          break;
        case Kind::kLongCrLf:
          EXPECT_EQ(JsonField(shown.output, "truncated"), "true");
          break;
      }
      // The line for a person says the same.
      const test::ProgramOutput line = test::RunProgram(CheckProgram(), {file});
      EXPECT_NE(line.output.find(": unver\xC3\xA4ndert. Datenquelle: brimsel"), std::string::npos)
          << line.output;
      EXPECT_EQ(line.exit_code, 0);
    }
  }

  // Many files in one call: one line each, and the worst verdict decides the exit code.
  const test::ProgramOutput together = test::RunProgram(CheckProgram(), all_files);
  EXPECT_EQ(std::count(together.output.begin(), together.output.end(), '\n'),
            static_cast<long>(all_files.size()));
  EXPECT_EQ(together.exit_code, 2);
  const std::size_t per_report = Alterations().size();
  EXPECT_EQ(test::RunProgram(CheckProgram(), {all_files[0], all_files[1], all_files[2]}).exit_code,
            1);
  EXPECT_EQ(test::RunProgram(CheckProgram(), {all_files[0], all_files[per_report]}).exit_code, 0);
  EXPECT_EQ(test::RunProgram(CheckProgram(), {all_files[0], folder_.File("missing.dat")}).exit_code,
            2);
}

INSTANTIATE_TEST_SUITE_P(Drivers, CheckTableTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace quastor

namespace quastor {
namespace {

// The values as the sender's code page has them: cp1252 unless --code-page names another. The
// text goes through Quastor's writer as a Windows machine's driver delivers it (ANSI bytes).
TEST(CheckCommandLineTest, CodePagesHelpAndVersion) {
  ASSERT_FALSE(CheckProgram().empty()) << "QUASTOR_CHECK_PROGRAM is not set";
  const test::TempDir desktop;
  ASSERT_TRUE(report::WriteReportFileContent(desktop.path(),
                                             "brimseln\nFirma;M\xFC"
                                             "ller\nOrt;\xB9"
                                             "\x1B[2J\n\n1;J;N;0\n"));
  const std::string file = desktop.File(report::kReportFileName);

  // 0xFC is "ü" in 1252; 0xB9 is "¹" in 1252 and "ą" in 1250. An escape stays visible.
  const test::ProgramOutput cp1252 = test::RunProgram(CheckProgram(), {"--json", file});
  EXPECT_NE(cp1252.output.find("\"value\":\"M\xC3\xBCller\""), std::string::npos) << cp1252.output;
  EXPECT_NE(cp1252.output.find("\"value\":\"\xC2\xB9\\u001b[2J\""), std::string::npos)
      << cp1252.output;
  const test::ProgramOutput cp1250 =
      test::RunProgram(CheckProgram(), {"--code-page=1250", "--json", file});
  EXPECT_NE(cp1250.output.find("\"value\":\"\xC4\x85\\u001b[2J\""), std::string::npos)
      << cp1250.output;
  EXPECT_EQ(cp1250.exit_code, 0);
  // The line for a person (UTF-8 where the output is not a terminal) escapes it too.
  const test::ProgramOutput line = test::RunProgram(CheckProgram(), {file});
  EXPECT_NE(line.output.find("Ort: \xC2\xB9\\x1B[2J;"), std::string::npos) << line.output;

  // Refused: an unknown code page, an unknown option, no file at all; nothing on stdout.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--code-page", "99999", file},
        std::vector<std::string>{"--code-page"}, std::vector<std::string>{"--jsn", file},
        std::vector<std::string>{}, std::vector<std::string>{"--help", file}}) {
    const test::ProgramOutput refused = test::RunProgram(CheckProgram(), arguments);
    EXPECT_EQ(refused.exit_code, 2) << testing::PrintToString(arguments);
    EXPECT_EQ(refused.output, "") << testing::PrintToString(arguments);
  }
  // "--" ends the options: a file named like one is still a file.
  EXPECT_EQ(test::RunProgram(CheckProgram(), {"--", "--json"}).exit_code, 2);

  const test::ProgramOutput version = test::RunProgram(CheckProgram(), {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output.rfind("brmskonf-check ", 0), 0u) << version.output;
  const test::ProgramOutput help = test::RunProgram(CheckProgram(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("Aufruf: brmskonf-check"), std::string::npos) << help.output;
}

}  // namespace
}  // namespace quastor
