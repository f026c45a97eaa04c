// brmskonf-check: tells the maker whether a received BRMSKonf.dat is as Quastor wrote it.
// A console program on both platforms; each file is read as a stream, never whole.
#include "build_settings.h"
#include "check/compare_text.h"
#include "check/console.h"
#include "check/report_check.h"
#include "check/report_compare.h"
#include "check/verdict_text.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace check = quastor::check;

namespace {

constexpr const char kUsage[] =
    "Aufruf: brmskonf-check [--json] [--code-page NUMMER] DATEI...\n"
    "        brmskonf-check --compare [--json] [--code-page NUMMER] ALT NEU\n"
    "        brmskonf-check --help | --version";

// As ParseArguments returns it, `files` is not empty and, with `compare`, holds exactly two names,
// the old file first.
struct Options {
  bool json = false;
  bool compare = false;
  check::DisplayOptions display;
  std::vector<std::string> files;
};

// One line on standard error, as Quastor refuses an argument.
void Refuse(const std::string& what) {
  check::WriteForPerson(check::Stream::kError, "brmskonf-check: " + check::ShownName(what) +
                                                   " (Aufruf: siehe brmskonf-check --help)\n");
}

std::optional<unsigned> CodePageNumber(const std::string& text) {
  // At most five digits keep strtoul far from overflow and rule out signs and spaces, which it
  // would accept. Leading zeros pass: "01252" gives 1252.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
  if (number == 0 || !check::CodePageKnown(static_cast<unsigned>(number))) return std::nullopt;
  return static_cast<unsigned>(number);
}

// The options and the files; nullopt (after a line on standard error) when they make no sense.
std::optional<Options> ParseArguments(const std::vector<std::string>& arguments) {
  Options options;
  bool only_files = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // "-" alone is standard input, so it counts as a file, as does an empty argument. After "--" a
    // name such as "-x.dat" is a file too.
    if (only_files || argument.empty() || argument[0] != '-' || argument == "-") {
      options.files.push_back(argument);
    } else if (argument == "--") {
      only_files = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--compare") {
      options.compare = true;
    } else if (argument == "--code-page" || argument.rfind("--code-page=", 0) == 0) {
      std::string value;
      if (argument == "--code-page") {
        if (i + 1 == arguments.size()) {
          Refuse("--code-page ohne Nummer");
          return std::nullopt;
        }
        // Takes the next argument whatever it is and steps past it: in "--code-page --json" the
        // value is "--json", which is refused as a code page.
        value = arguments[++i];
      } else {
        // sizeof counts the closing null, so 13 - 1 = 12 characters are cut off:
        // "--code-page=1252" leaves "1252".
        value = argument.substr(sizeof "--code-page=" - 1);
      }
      const std::optional<unsigned> code_page = CodePageNumber(value);
      if (!code_page) {
        Refuse("unbekannte Codepage \"" + value + "\"");
        return std::nullopt;
      }
      options.display.code_page = *code_page;
    } else {
      Refuse("unbekanntes Argument \"" + argument + "\"");
      return std::nullopt;
    }
  }
  if (options.files.empty()) {
    Refuse("keine Datei angegeben");
    return std::nullopt;
  }
  // Checked after the loop, because --compare may stand before, between or behind the files.
  if (options.compare && options.files.size() != 2) {
    Refuse("--compare vergleicht genau zwei Dateien, ALT und NEU");
    return std::nullopt;
  }
  return options;
}

// --help and --version, alone, as Quastor answers them; nullopt when neither was asked.
std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& arguments) {
  // Only the first argument is looked at: in "--json --help" nothing is answered here, and
  // ParseArguments then refuses --help as unknown.
  if (arguments.empty() || (arguments[0] != "--help" && arguments[0] != "--version")) {
    return std::nullopt;
  }
  if (arguments.size() > 1) {
    Refuse("unbekanntes Argument \"" + arguments[1] + "\"");
    return 2;
  }
  if (arguments[0] == "--version") {
    check::WriteForPerson(check::Stream::kOutput,
                          std::string("brmskonf-check ") + quastor::build::kVersion + "\n");
    return 0;
  }
  check::WriteForPerson(
      check::Stream::kOutput,
      std::string(kUsage) +
          "\n\n"
          "Prüft, ob Konfigurationsberichte (BRMSKonf.dat) so sind, wie Quastor sie\n"
          "geschrieben hat, und gibt je Datei eine Zeile aus: unverändert (mit Datenquelle,\n"
          "Einstellungen und Zahl der Konfigurationszeilen), geändert (und wie, soweit es\n"
          "sich sagen lässt) oder kein Bericht.\n"
          "\n"
          "  --json              je Datei ein JSON-Objekt in einer Zeile (UTF-8)\n"
          "  --code-page NUMMER  Codepage des Absenders für die Anzeige der Werte\n"
          "                      (Windows-Nummer). Ohne die Option: 65001 (UTF-8), wenn\n"
          "                      der Bericht gültiges UTF-8 mit Zeichen über ASCII ist\n"
          "                      (vom Linux-Programm), sonst 1252 (vom Windows-Programm)\n"
          "\n"
          "  DATEI \"-\" liest die Standardeingabe; Pipes und FIFOs werden einmal gelesen.\n"
          "\n"
          "  --compare ALT NEU   prüft beide Dateien und gibt, wenn beide unverändert sind,\n"
          "                      je Unterschied eine Zeile aus: Datenquelle, Einstellungen\n"
          "                      (nach Name), Konfigurationszeilen (nach BestellNr)\n"
          "\n"
          "Exit-Code: 0 alle unverändert, 1 eine Datei geändert, 2 eine Datei kein Bericht\n"
          "oder nicht lesbar, oder falscher Aufruf. Mit --compare: 0 keine Unterschiede,\n"
          "1 Unterschiede, 2 eine Datei kein unveränderter Bericht oder nicht lesbar, oder\n"
          "falscher Aufruf.\n");
  return 0;
}

// The rows of an unchanged report, from the bytes its check kept; the file is unreadable after
// all when they cannot be had again.
void CollectRecords(check::KeptInput& input, check::ReportRecords& records,
                    check::CheckResult& result) {
  // Needs an input whose check has already run, since the replay gives only the bytes read by
  // then. On a failure the records may be partly filled and Finish is not called; the replaced
  // result is what tells the caller not to compare them.
  std::string error;
  if (check::ReplayLines(input, records, error)) {
    records.Finish();
    return;
  }
  result = check::CheckResult();
  result.error = error;
}

// The values compared in each file's code page; when the two differ (a report from each
// platform), both are turned into UTF-8 first.
check::Comparison CompareInOneCodePage(const check::ComparedFiles& files,
                                       check::ReportRecords& old_records,
                                       check::ReportRecords& new_records,
                                       const check::DisplayOptions& display) {
  const unsigned old_code_page = check::ShownCodePage(files.old_result, display);
  const unsigned new_code_page = check::ShownCodePage(files.new_result, display);
  // With one code page for both, equal text has equal bytes, so the values are compared as they
  // are and decoding is left to the display.
  if (old_code_page == new_code_page) {
    check::Comparison comparison = check::CompareReports(old_records, new_records);
    comparison.code_page = old_code_page;
    return comparison;
  }
  // The same letter differs in bytes between code pages: "ü" is FC in 1252 and C3 BC in 65001, and
  // would show as a change. The pairs hold pointers, so Recode changes the caller's records and
  // not copies.
  for (const auto& [records, code_page] :
       {std::pair{&old_records, old_code_page}, std::pair{&new_records, new_code_page}}) {
    records->Recode([code_page = code_page](std::string_view bytes) {
      return check::DecodeToUtf8(bytes, code_page);
    });
  }
  check::Comparison comparison = check::CompareReports(old_records, new_records);
  // The values are UTF-8 by now, whatever the files held; the two fields after this keep the code
  // pages they came from.
  comparison.code_page = 65001;
  comparison.old_code_page = old_code_page;
  comparison.new_code_page = new_code_page;
  return comparison;
}

// Both files checked first in constant memory; the rows are held only when both are unchanged
// reports within the size limit.
int CompareFiles(const Options& options) {
  // Both inputs must live until the rows are collected, because the second pass reads from what
  // they kept. The braces below are evaluated from left to right, so the old file is checked in
  // full before the new one.
  check::KeptInput old_input(options.files[0]);
  check::KeptInput new_input(options.files[1]);
  check::ComparedFiles files{check::ArgumentToUtf8(options.files[0]),
                             check::ArgumentToUtf8(options.files[1]),
                             check::CheckInput(old_input, check::kMaxComparedReportSize),
                             check::CheckInput(new_input, check::kMaxComparedReportSize)};
  check::Comparison comparison;
  if (check::BothUnchanged(files)) {
    check::ReportRecords old_records;
    check::ReportRecords new_records;
    CollectRecords(old_input, old_records, files.old_result);
    CollectRecords(new_input, new_records, files.new_result);
    // Asked again because CollectRecords may have replaced a result. If either file drops out,
    // `comparison` stays as it was constructed, and output and exit code are worked out from
    // `files` together with it.
    if (check::BothUnchanged(files)) {
      comparison = CompareInOneCodePage(files, old_records, new_records, options.display);
    }
  }
  if (options.json) {
    check::WriteForProgram(check::Stream::kOutput,
                           check::ComparisonJson(files, comparison, options.display));
  } else {
    check::WriteForPerson(check::Stream::kOutput,
                          check::ComparisonText(files, comparison, options.display));
  }
  return check::ComparisonExitCode(files, comparison);
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything is written, a refusal or the help text included.
  check::PrepareConsole();
  const std::vector<std::string> arguments = check::ProgramArguments(argc, argv);
  // Has to run before ParseArguments, which knows neither --help nor --version and wants at least
  // one file.
  if (const std::optional<int> answered = AnswerHelpOrVersion(arguments)) return *answered;
  const std::optional<Options> options = ParseArguments(arguments);
  if (!options) return 2;
  if (options->compare) return CompareFiles(*options);
  int exit_code = 0;
  // Each file's verdict is written before the next file is checked, and a bad file does not end
  // the loop: the files after it still get theirs.
  for (const std::string& file : options->files) {
    const check::CheckResult result = check::CheckReportFile(file);
    const std::string name = check::ArgumentToUtf8(file);
    if (options->json) {
      check::WriteForProgram(check::Stream::kOutput,
                             check::VerdictJson(name, result, options->display));
    } else {
      check::WriteForPerson(check::Stream::kOutput,
                            check::VerdictLine(name, result, options->display));
    }
    // Takes the code so far along with the new verdict, so that one exit code speaks for all the
    // files.
    exit_code = check::ExitCode(exit_code, result.verdict);
  }
  return exit_code;
}
