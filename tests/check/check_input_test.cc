// brmskonf-check, the program itself, over inputs that give their bytes once (a pipe, standard
// input, a FIFO, a process substitution) and over file names that would steer a terminal: the
// verdict must be the file's, and each file one escaped line. Linux only: Windows has no FIFO on
// a path and forbids control characters in names.
#include "report/report_file.h"
#include "tests/check/report_fixture.h"
#include "tests/check/run_program.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quastor {
namespace {

using test::CheckProgram;
using test::JsonField;

// The ways a file reaches the program without being a file on disk; $0 is the program, $1 the
// file, $2 a free path. Each is bounded: a program that waits for a writer for good fails.
struct Way {
  const char* name;
  const char* script;
};
constexpr Way kWays[] = {
    {"a pipe into -", "cat \"$1\" | \"$0\" --json -"},
    {"a pipe into /dev/stdin", "cat \"$1\" | \"$0\" --json /dev/stdin"},
    {"standard input from the file", "\"$0\" --json - < \"$1\""},
    {"a process substitution", "\"$0\" --json <(cat \"$1\")"},
    {"a FIFO", "mkfifo \"$2\" && { cat \"$1\" > \"$2\" & } && \"$0\" --json \"$2\""},
};

test::ProgramOutput RunWay(const Way& way, const std::string& file, const std::string& spare) {
  return test::RunProgram("/usr/bin/timeout",
                          {"60", "bash", "-c", way.script, CheckProgram(), file, spare});
}

class CheckInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::OdbcSandbox::Instance(); }
  void SetUp() override {
    ASSERT_FALSE(CheckProgram().empty()) << "QUASTOR_CHECK_PROGRAM is not set";
  }

  // Each way must give the verdict, the reason, the rows and the exit code of the file itself.
  void ExpectSameVerdictEveryWay(const std::string& file) {
    const test::ProgramOutput direct = test::RunProgram(CheckProgram(), {"--json", file});
    ASSERT_NE(JsonField(direct.output, "verdict"), "<missing>") << direct.output;
    for (const Way& way : kWays) {
      SCOPED_TRACE(way.name);
      const test::ProgramOutput run =
          RunWay(way, file, folder_.File("fifo-" + std::to_string(fifos_++)));
      EXPECT_EQ(run.exit_code, direct.exit_code) << run.output;
      for (const char* field :
           {"verdict", "reason", "changes", "configuration_rows", "code_page"}) {
        EXPECT_EQ(JsonField(run.output, field), JsonField(direct.output, field))
            << field << ": " << run.output;
      }
    }
  }

  test::TempDir folder_;
  int fifos_ = 0;
};

// A report from the report layer through SQLite with values holding CR LF (in the file CR CR LF),
// as written and widened by a mail client (CR CR LF for each CR LF): the widened one is told
// "only the line ends" from a pipe too, which needs the second pass over the bytes kept.
TEST_F(CheckInputTest, PipesStandardInputAndFifosGiveTheFilesVerdict) {
  const test::TempDir desktop;
  const std::string report = test::WriteSqliteReport(
      [](const test::Dialect& dialect) {
        return "INSERT INTO DBA.Einstellungen VALUES ('Version', '7.4.2'), ('Firma', "
               "'M\xC3\xBCller' || " +
               dialect.crlf + " || '& S\xC3\xB6hne');" +
               dialect.many_rows("'N' || " + dialect.crlf + " || 'x'", 40);
      },
      desktop.path());
  ASSERT_GT(report.size(), 34u);
  const std::string as_written = folder_.File("as-written.dat");
  const std::string widened = folder_.File("widened.dat");
  ASSERT_TRUE(test::WriteFile(as_written, report));
  ASSERT_TRUE(test::WriteFile(widened, test::Replace(report, "\r\n", "\r\r\n")));
  {
    SCOPED_TRACE("as written");
    ExpectSameVerdictEveryWay(as_written);
    EXPECT_EQ(JsonField(test::RunProgram(CheckProgram(), {"--json", as_written}).output,
                        "configuration_rows"),
              "40");
  }
  {
    SCOPED_TRACE("widened");
    ExpectSameVerdictEveryWay(widened);
    EXPECT_EQ(JsonField(test::RunProgram(CheckProgram(), {"--json", widened}).output, "reason"),
              "\"line_ends\"");
  }

  // Beyond what is kept in memory (1 MiB), the bytes go to a private temporary file.
  std::string text = "brimseln\nFirma;A\r\nB\n\n";
  for (int i = 0; text.size() < 3 * 1024 * 1024; ++i) text += std::to_string(i) + ";J;N;0\n";
  ASSERT_TRUE(report::WriteReportFileContent(os::NativePath(desktop.path()), os::AnsiText(text)));
  const std::string large = folder_.File("large-widened.dat");
  ASSERT_TRUE(test::WriteFile(
      large,
      test::Replace(test::ReadWhole(desktop.File(report::kReportFileName)), "\r\n", "\r\r\n")));
  SCOPED_TRACE("3 MiB widened");
  ExpectSameVerdictEveryWay(large);
}

// A name with escape sequences, a line feed and a byte that is no UTF-8: one line, nothing the
// terminal would obey, and the JSON keeps the name's bytes.
TEST_F(CheckInputTest, HostileNamesAreEscapedOnOneLine) {
  const test::TempDir desktop;
  ASSERT_TRUE(report::WriteReportFileContent(os::NativePath(desktop.path()),
                                             os::AnsiText("brimseln\nVersion;1\n\n1;J;N;0\n")));
  const std::string name = "x\x1B[2J\x1B[31m\nzweite\xFF.dat";
  const std::string file = folder_.File(name);
  ASSERT_TRUE(test::WriteFile(file, test::ReadWhole(desktop.File(report::kReportFileName))));

  const test::ProgramOutput line = test::RunProgram(CheckProgram(), {file, file});
  EXPECT_EQ(line.exit_code, 0);
  EXPECT_EQ(std::count(line.output.begin(), line.output.end(), '\n'), 2) << line.output;
  EXPECT_EQ(line.output.find('\x1B'), std::string::npos) << line.output;
  EXPECT_NE(line.output.find("x\\x1B[2J\\x1B[31m\\nzweite\\xFF.dat: unver\xC3\xA4ndert."),
            std::string::npos)
      << line.output;

  const test::ProgramOutput json = test::RunProgram(CheckProgram(), {"--json", file});
  std::string hex;
  for (const unsigned char c : file) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  EXPECT_EQ(JsonField(json.output, "file_hex"), "\"" + hex + "\"") << json.output;
  EXPECT_NE(json.output.find("x\\u001b[2J\\u001b[31m\\nzweite\xEF\xBF\xBD.dat\""),
            std::string::npos)
      << json.output;

  // A refused argument is escaped on standard error as well; the compare names it escaped too.
  const test::ProgramOutput compared =
      test::RunProgram(CheckProgram(), {"--compare", file, folder_.File("missing\x1B.dat")});
  EXPECT_EQ(compared.exit_code, 2);
  EXPECT_EQ(compared.output.find('\x1B'), std::string::npos) << compared.output;
  EXPECT_NE(compared.output.find("missing\\x1B.dat: nicht lesbar"), std::string::npos)
      << compared.output;
}

}  // namespace
}  // namespace quastor
