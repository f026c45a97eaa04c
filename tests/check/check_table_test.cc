// brmskonf-check, the program itself, over reports that Quastor's own code wrote from real
// tables (PostgreSQL through psqlODBC by the whole report run, SQLite through its ODBC driver by
// the report layer) and over copies altered as mail clients, editors and people alter them:
// the verdict, the reason and the exit code of each. The same program runs under Wine against
// the Windows build.
#include "report/report_file.h"
#include "tests/check/report_fixture.h"
#include "tests/check/run_program.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace quastor {
namespace {

using test::CheckProgram;
using test::JsonField;
using test::Replace;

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

std::string Inserts(Kind kind, const test::Dialect& dialect) {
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
             dialect.repeated("'ab'", kLongValue / 2) + ");" + dialect.many_rows("'N'", kLongRows);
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
         dialect.many_rows("'N'" + crlf + "'x'", kLongRows);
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
    const auto inserts = [kind](const test::Dialect& dialect) { return Inserts(kind, dialect); };
    return IsPostgres() ? test::WritePostgresReport(inserts, desktop)
                        : test::WriteSqliteReport(inserts, desktop);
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

      // The unchanged report's lines, its values decoded without an option from the code page
      // the driver delivered them in: UTF-8 as SQLite stores it and as psqlODBC gives it on
      // Linux, the ANSI code page (1252) under Wine. Only the tables with text beyond ASCII
      // tell.
      const unsigned code_page = IsPostgres() ? test::PostgresTextCodePage() : 65001;
      const test::ProgramOutput shown = test::RunProgram(CheckProgram(), {"--json", file});
      if (kind == Kind::kRows || kind == Kind::kCrLf) {
        EXPECT_EQ(JsonField(shown.output, "code_page"), std::to_string(code_page));
      }
      EXPECT_EQ(JsonField(shown.output, "code_page_from"), "\"report\"");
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
          // The value's line break is CR LF again, within its setting and its row: two rows, as
          // the table holds.
          EXPECT_NE(shown.output.find("{\"name\":\"Firma\",\"value\":\"M\xC3\xBCller\\r\\n& "
                                      "S\xC3\xB6hne\"}"),
                    std::string::npos)
              << shown.output;
          EXPECT_EQ(rows, "2");
          break;
        case Kind::kLongCrLf:
          EXPECT_EQ(rows, std::to_string(kLongRows));
          EXPECT_EQ(JsonField(shown.output, "truncated"), "true");
          break;
      }
      // The line for a person says the same, and names a code page other than 1252.
      const test::ProgramOutput line = test::RunProgram(CheckProgram(), {file});
      EXPECT_NE(line.output.find(": unver\xC3\xA4ndert. Datenquelle: brimsel"), std::string::npos)
          << line.output;
      EXPECT_EQ(line.exit_code, 0);
      if (kind == Kind::kRows) {
        EXPECT_NE(line.output.find("Firma: M\xC3\xBCller & S\xC3\xB6hne;"), std::string::npos)
            << line.output;
        EXPECT_EQ(line.output.find("; Codepage: 65001 (UTF-8)\n") != std::string::npos,
                  code_page == 65001)
            << line.output;
      }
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
  ASSERT_TRUE(report::WriteReportFileContent(os::NativePath(desktop.path()),
                                             os::AnsiText("brimseln\nFirma;M\xFC"
                                                          "ller\nOrt;\xB9"
                                                          "\x1B[2J\n\n1;J;N;0\n")));
  const std::string file = desktop.File(report::kReportFileName);

  // 0xFC is "ü" in 1252; 0xB9 is "¹" in 1252 and "ą" in 1250. An escape stays visible.
  const test::ProgramOutput cp1252 = test::RunProgram(CheckProgram(), {"--json", file});
  EXPECT_EQ(JsonField(cp1252.output, "code_page"), "1252");
  EXPECT_NE(cp1252.output.find("\"value\":\"M\xC3\xBCller\""), std::string::npos) << cp1252.output;
  EXPECT_NE(cp1252.output.find("\"value\":\"\xC2\xB9\\u001b[2J\""), std::string::npos)
      << cp1252.output;
  const test::ProgramOutput cp1250 =
      test::RunProgram(CheckProgram(), {"--code-page=1250", "--json", file});
  EXPECT_NE(cp1250.output.find("\"value\":\"\xC4\x85\\u001b[2J\""), std::string::npos)
      << cp1250.output;
  EXPECT_EQ(JsonField(cp1250.output, "code_page"), "1250");
  EXPECT_EQ(JsonField(cp1250.output, "code_page_from"), "\"option\"");
  EXPECT_EQ(cp1250.exit_code, 0);
  // The line for a person (UTF-8 where the output is not a terminal) escapes it too.
  const test::ProgramOutput line = test::RunProgram(CheckProgram(), {file});
  EXPECT_NE(line.output.find("Ort: \xC2\xB9\\x1B[2J;"), std::string::npos) << line.output;

  // A name beyond ASCII and beyond the ANSI code page: shown as given, and in the JSON as UTF-8
  // with no byte form beside it.
  const std::filesystem::path named = std::filesystem::path(desktop.path()) /
                                      std::filesystem::path(u8"\u0141\u00F3d\u017A Bericht.dat");
  std::error_code copy_error;
  std::filesystem::copy_file(file, named, copy_error);
  ASSERT_FALSE(copy_error) << copy_error.message();
  const std::string named_argument = desktop.path() +
                                     "/\xC5\x81\xC3\xB3"
                                     "d\xC5\xBA Bericht.dat";
  const test::ProgramOutput named_line = test::RunProgram(CheckProgram(), {named_argument});
  EXPECT_EQ(named_line.output.rfind(named_argument + ": unver\xC3\xA4ndert.", 0), 0u)
      << named_line.output;
  const test::ProgramOutput named_json =
      test::RunProgram(CheckProgram(), {"--json", named_argument});
  EXPECT_NE(named_json.output.find("\xC5\x81\xC3\xB3"
                                   "d\xC5\xBA Bericht.dat\",\"file_hex\":null,"),
            std::string::npos)
      << named_json.output;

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
