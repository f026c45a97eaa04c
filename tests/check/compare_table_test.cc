// brmskonf-check --compare, the program itself, over pairs of reports that Quastor's own code
// wrote from real tables (PostgreSQL through psqlODBC, SQLite through its ODBC driver): the lines
// for a person, the JSON and the exit code of each pair. The same program runs under Wine
// against the Windows build.
#include "report/report_file.h"
#include "tests/check/report_fixture.h"
#include "tests/check/run_program.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace quastor {
namespace {

// What the two tables hold; a value's "\r\n" becomes the driver's CR LF.
struct Tables {
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<std::array<std::string, 4>> rows;  // BestellNr, installiert, Demo, DemoAnzahl
};

std::string Literal(const std::string& value, const test::Dialect& dialect) {
  return "'" + test::Replace(value, "\r\n", "' || " + dialect.crlf + " || '") + "'";
}

std::string InsertsOf(const Tables& tables, const test::Dialect& dialect) {
  std::string sql;
  for (const auto& [name, value] : tables.settings) {
    sql += "INSERT INTO DBA.Einstellungen VALUES (" + Literal(name, dialect) + ", " +
           Literal(value, dialect) + ");";
  }
  for (const auto& row : tables.rows) {
    sql += "INSERT INTO DBA.Konfiguration VALUES (" + row[0] + ", " + Literal(row[1], dialect) +
           ", " + Literal(row[2], dialect) + ", " + row[3] + ");";
  }
  return sql;
}

Tables Base() {
  return {{{"Version", "7.4.2"},
           {"Firma", "M\xC3\xBCller"},
           {"Strasse", "Hauptstr. 1"},
           {"Ort", "Koeln"}},
          {{"7", "J", "J", "2"}, {"1005", "J", "N", "0"}, {"1020", "N", "J", "30"}}};
}

// A change of the base tables.
Tables With(const std::function<void(Tables&)>& change) {
  Tables tables = Base();
  change(tables);
  return tables;
}

void SetSetting(Tables& t, const std::string& name, const std::string& value) {
  for (auto& setting : t.settings) {
    if (setting.first == name) setting.second = value;
  }
}

void RemoveSetting(Tables& t, const std::string& name) {
  std::erase_if(t.settings, [&](const auto& setting) { return setting.first == name; });
}

// How the newer file comes about: from tables, or from the older file's bytes.
struct Pair {
  const char* name;
  Tables new_tables;
  std::function<std::string(const std::string&)> new_from_old;  // instead of new_tables
  const char* expected_text;  // the whole output for a person, nullptr when nothing is compared
  int exit_code;
  const char* verdict = nullptr;  // the newer file's, when nothing is compared
};

const std::vector<Pair>& Pairs() {
  static const std::vector<Pair> pairs = {
      {"identical", Base(), nullptr, "keine Unterschiede\n", 0},
      {"a setting changed", With([](Tables& t) { SetSetting(t, "Version", "7.5.0"); }), nullptr,
       "Einstellung Version ge\xC3\xA4ndert: \xE2\x80\x9E"
       "7.4.2\xE2\x80\x9C \xE2\x86\x92 "
       "\xE2\x80\x9E"
       "7.5.0\xE2\x80\x9C\n",
       1},
      {"a setting added", With([](Tables& t) {
         t.settings.push_back({"Beginn", "12.03.2012"});
       }),
       nullptr,
       "Einstellung Beginn hinzugef\xC3\xBCgt: \xE2\x80\x9E"
       "12.03.2012\xE2\x80\x9C\n",
       1},
      // A setting that the report does not ask for changes nothing.
      {"a setting removed", With([](Tables& t) {
         RemoveSetting(t, "Strasse");
         t.settings.push_back({"Datenbank", "x"});
       }),
       nullptr, "Einstellung Strasse entfernt: \xE2\x80\x9EHauptstr. 1\xE2\x80\x9C\n", 1},
      {"settings in another order only",
       With([](Tables& t) { std::reverse(t.settings.begin(), t.settings.end()); }), nullptr,
       "keine Unterschiede\n", 0},
      {"rows added and removed", With([](Tables& t) {
         t.rows.erase(t.rows.begin());
         t.rows.push_back({"2000", "J", "N", "0"});
       }),
       nullptr,
       "BestellNr 7 entfernt: \xE2\x80\x9EJ;J;2\xE2\x80\x9C\n"
       "BestellNr 2000 hinzugef\xC3\xBCgt: \xE2\x80\x9EJ;N;0\xE2\x80\x9C\n",
       1},
      {"a row changed in each field", With([](Tables& t) {
         t.rows[1] = {"1005", "N", "J", "4"};
       }),
       nullptr,
       "BestellNr 1005 installiert: \xE2\x80\x9EJ\xE2\x80\x9C \xE2\x86\x92 "
       "\xE2\x80\x9EN\xE2\x80\x9C\n"
       "BestellNr 1005 Demo: \xE2\x80\x9EN\xE2\x80\x9C \xE2\x86\x92 \xE2\x80\x9EJ\xE2\x80\x9C "
       "(jetzt Demo)\n"
       "BestellNr 1005 DemoAnzahl: \xE2\x80\x9E"
       "0\xE2\x80\x9C \xE2\x86\x92 \xE2\x80\x9E"
       "4\xE2\x80\x9C\n",
       1},
      {"demo to licensed", With([](Tables& t) {
         t.rows[2] = {"1020", "J", "N", "0"};
       }),
       nullptr,
       "BestellNr 1020 installiert: \xE2\x80\x9EN\xE2\x80\x9C \xE2\x86\x92 "
       "\xE2\x80\x9EJ\xE2\x80\x9C\n"
       "BestellNr 1020 Demo: \xE2\x80\x9EJ\xE2\x80\x9C \xE2\x86\x92 \xE2\x80\x9EN\xE2\x80\x9C "
       "(jetzt lizenziert)\n"
       "BestellNr 1020 DemoAnzahl: \xE2\x80\x9E"
       "30\xE2\x80\x9C \xE2\x86\x92 \xE2\x80\x9E"
       "0\xE2\x80\x9C\n",
       1},
      {"only trailing blanks", With([](Tables& t) {
         SetSetting(t, "Ort", "Koeln  ");
         t.rows[0][1] = "J ";
       }),
       nullptr,
       "Einstellung Ort ge\xC3\xA4ndert: \xE2\x80\x9EKoeln\xE2\x80\x9C \xE2\x86\x92 "
       "\xE2\x80\x9EKoeln  \xE2\x80\x9C (nur Leerzeichen am Ende verschieden)\n"
       "BestellNr 7 installiert: \xE2\x80\x9EJ\xE2\x80\x9C \xE2\x86\x92 \xE2\x80\x9EJ \xE2\x80\x9C "
       "(nur Leerzeichen am Ende verschieden)\n",
       1},
      {"a duplicated order number", With([](Tables& t) {
         t.rows.push_back({"7", "N", "N", "1"});
       }),
       nullptr,
       "BestellNr 7 (2. Vorkommen) hinzugef\xC3\xBCgt: \xE2\x80\x9EN;N;1\xE2\x80\x9C\n"
       "Hinweis: BestellNr 7 kommt mehrfach vor (alt 1-mal, neu 2-mal); verglichen in der "
       "Reihenfolge der Dateien\n",
       1},
      {"values with CR LF", With([](Tables& t) {
         SetSetting(t, "Strasse", "Hauptstr. 1\r\nHinterhaus");
         t.rows[1][2] = "N\r\nx";
       }),
       nullptr,
       "Einstellung Strasse ge\xC3\xA4ndert: \xE2\x80\x9EHauptstr. 1\xE2\x80\x9C \xE2\x86\x92 "
       "\xE2\x80\x9EHauptstr. 1\\r\\nHinterhaus\xE2\x80\x9C\n"
       "BestellNr 1005 Demo: \xE2\x80\x9EN\xE2\x80\x9C \xE2\x86\x92 "
       "\xE2\x80\x9EN\\r\\nx\xE2\x80\x9C\n",
       1},
      {"the newer file changed on the way",
       {},
       [](std::string b) {
         b[b.size() - 4] = b[b.size() - 4] == '1' ? '2' : '1';
         return b;
       },
       nullptr,
       2,
       ": ge\xC3\xA4ndert: der Inhalt wurde ver\xC3\xA4ndert"},
      {"the newer file not a report",
       {},
       [](const std::string& b) { return b.substr(34); },
       nullptr,
       2,
       ": kein Bericht: "},
  };
  return pairs;
}

class CompareTableTest : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { test::OdbcSandbox::Instance(); }

  void SetUp() override { ASSERT_FALSE(test::CheckProgram().empty()); }

  bool IsPostgres() const { return std::string(GetParam()) == "PostgreSQL"; }

  // The file Quastor writes from the tables, under `name` in the test's folder.
  std::string WriteReportFile(const Tables& tables, const std::string& name) {
    const test::TempDir desktop;
    const auto inserts = [&](const test::Dialect& dialect) { return InsertsOf(tables, dialect); };
    const std::string report = IsPostgres() ? test::WritePostgresReport(inserts, desktop.path())
                                            : test::WriteSqliteReport(inserts, desktop.path());
    const std::string file = folder_.File(name);
    EXPECT_TRUE(test::WriteFile(file, report));
    return file;
  }

  // Without --code-page: each report's code page is told from its bytes.
  std::vector<std::string> Run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "--compare");
    return arguments;
  }

  // The code page the driver delivered the text in: UTF-8 as SQLite stores it and as psqlODBC
  // gives it on Linux, the ANSI code page under Wine; the lines name it when it is not 1252.
  std::string CodePageLine() const {
    const unsigned code_page = IsPostgres() ? test::PostgresTextCodePage() : 65001;
    if (code_page == 1252) return "";
    return "Codepage der Werte: " + std::to_string(code_page) +
           (code_page == 65001 ? " (UTF-8)" : "") + "\n";
  }

  test::TempDir folder_;
};

TEST_P(CompareTableTest, DifferencesAndExitCodeOfEachPair) {
  const std::string old_file = WriteReportFile(Base(), "old.dat");
  const std::string old_bytes = test::ReadWhole(old_file);
  ASSERT_GT(old_bytes.size(), 34u);
  int number = 0;
  for (const Pair& pair : Pairs()) {
    SCOPED_TRACE(pair.name);
    const std::string name = "new-" + std::to_string(number++) + ".dat";
    std::string new_file;
    if (pair.new_from_old) {
      new_file = folder_.File(name);
      ASSERT_TRUE(test::WriteFile(new_file, pair.new_from_old(old_bytes)));
    } else {
      new_file = WriteReportFile(pair.new_tables, name);
    }
    if (std::string(pair.name) == "settings in another order only") {
      EXPECT_NE(test::ReadWhole(new_file), old_bytes) << "the order did not reach the file";
    }
    const test::ProgramOutput shown =
        test::RunProgram(test::CheckProgram(), Run({old_file, new_file}));
    EXPECT_EQ(shown.exit_code, pair.exit_code) << shown.output;
    const test::ProgramOutput json =
        test::RunProgram(test::CheckProgram(), Run({"--json", old_file, new_file}));
    EXPECT_EQ(json.exit_code, pair.exit_code) << json.output;
    if (pair.expected_text != nullptr) {
      EXPECT_EQ(shown.output, pair.expected_text + (pair.exit_code == 1 ? CodePageLine() : ""));
      EXPECT_EQ(test::JsonField(json.output, "compared"), "true") << json.output;
      continue;
    }
    // Nothing compared: the newer file's verdict, no difference.
    EXPECT_NE(shown.output.find(new_file + pair.verdict), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("nichts verglichen"), std::string::npos) << shown.output;
    EXPECT_EQ(test::JsonField(json.output, "compared"), "false") << json.output;
    EXPECT_EQ(test::JsonField(json.output, "differences"), "[]") << json.output;
  }

  // The JSON of a pair with a difference of each kind, as data.
  const std::string changed = WriteReportFile(With([](Tables& t) {
                                                SetSetting(t, "Firma", "M\xC3\xBCller GmbH");
                                                RemoveSetting(t, "Ort");
                                                t.rows[0][3] = "3";
                                              }),
                                              "json.dat");
  const test::ProgramOutput json =
      test::RunProgram(test::CheckProgram(), Run({"--json", old_file, changed}));
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_EQ(
      test::JsonField(json.output, "differences"),
      "[{\"kind\":\"setting_changed\",\"key\":\"Firma\",\"field\":null,\"old\":\"M\xC3\xBCller\","
      "\"new\":\"M\xC3\xBCller GmbH\",\"occurrence\":null,\"only_trailing_blanks\":false},"
      "{\"kind\":\"setting_removed\",\"key\":\"Ort\",\"field\":null,\"old\":\"Koeln\","
      "\"new\":null,\"occurrence\":null,\"only_trailing_blanks\":false},"
      "{\"kind\":\"row_changed\",\"key\":\"7\",\"field\":\"DemoAnzahl\",\"old\":\"2\","
      "\"new\":\"3\",\"occurrence\":null,\"only_trailing_blanks\":false}]")
      << json.output;
  EXPECT_NE(json.output.find("\"old\":{\"file\":"), std::string::npos) << json.output;

  // A newer report from the Windows program (cp1252) against the older one in UTF-8: compared
  // by characters, so "Müller" in either is the same value.
  if (!IsPostgres()) {
    const test::TempDir desktop;
    ASSERT_TRUE(report::WriteReportFileContent(
        os::NativePath(desktop.path()),
        os::AnsiText(
            "brimsel.db\nVersion;7.4.2\nFirma;M\xFCller\nStrasse;Hauptstr. 1\nOrt;K\xF6ln\n\n"
            "7;J;J;2\n1005;J;N;0\n1020;N;J;30\n")));
    const test::ProgramOutput across = test::RunProgram(
        test::CheckProgram(), Run({old_file, desktop.File(report::kReportFileName)}));
    EXPECT_EQ(across.exit_code, 1);
    EXPECT_EQ(across.output,
              "Einstellung Ort ge\xC3\xA4ndert: \xE2\x80\x9EKoeln\xE2\x80\x9C \xE2\x86\x92 "
              "\xE2\x80\x9EK\xC3\xB6ln\xE2\x80\x9C\n"
              "Codepage der Werte: alt 65001 (UTF-8), neu 1252, beide als UTF-8 verglichen\n");
  }

  // The command line: two files and no more, and a file that cannot be read.
  EXPECT_EQ(test::RunProgram(test::CheckProgram(), {"--compare", old_file}).exit_code, 2);
  EXPECT_EQ(
      test::RunProgram(test::CheckProgram(), {"--compare", old_file, old_file, old_file}).exit_code,
      2);
  EXPECT_EQ(
      test::RunProgram(test::CheckProgram(), {"--compare", old_file, folder_.File("missing.dat")})
          .exit_code,
      2);
}

INSTANTIATE_TEST_SUITE_P(Drivers, CompareTableTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace quastor
