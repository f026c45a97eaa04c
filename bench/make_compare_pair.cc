// Writes two reports of one installation with Quastor's own report writer, for the benchmark of
// brmskonf-check --compare: the older one with the given number of configuration rows, the newer
// one with every hundredth row changed, every thousandth removed, as many added at the end, and
// one setting changed.
//
//   bench_make_compare_pair <old folder> <new folder> <rows>
//
// Each file is <folder>/BRMSKonf.dat.

#include "report/report_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string ReportText(long rows, bool newer) {
  std::string text = "brimseln\nVersion;" + std::string(newer ? "7.5.0" : "7.4.2") +
                     "\nBeginn;2019-01-01\nFirma;M\xFCller & S\xF6hne GmbH\n"
                     "Strasse;Lindenstra\xDF"
                     "e 12\nOrt;34117 Kassel\n\n";
  char line[64];
  const long added = newer ? rows / 1000 : 0;
  for (long i = 0; i < rows + added; ++i) {
    if (newer && i < rows && i % 1000 == 999) continue;
    const bool changed = newer && i % 100 == 0;
    const int length =
        std::snprintf(line, sizeof line, "%ld;%s;%s;%ld\n", 1000 + i, i % 3 ? "J" : "N",
                      (i % 5 != 0) != changed ? "N" : "J", i % 7 ? i % 50 : 0);
    text.append(line, static_cast<std::size_t>(length));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <old folder> <new folder> <rows>\n", argv[0]);
    return 2;
  }
  const long rows = std::strtol(argv[3], nullptr, 10);
  for (const bool newer : {false, true}) {
    const char* folder = argv[newer ? 2 : 1];
    if (!quastor::report::WriteReportFileContent(quastor::os::NativePath(folder),
                                                 quastor::os::AnsiText(ReportText(rows, newer)))) {
      std::fprintf(stderr, "the report could not be written into %s\n", folder);
      return 1;
    }
  }
  return 0;
}
