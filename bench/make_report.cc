// Writes a report of about the given size with Quastor's own report writer, for the checker's
// benchmark: the data source, five settings, the empty line, then configuration lines.
//
//   bench_make_report <folder> <megabytes>
//
// The file is <folder>/BRMSKonf.dat. The text is held in memory while it is written.

#include "report/report_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> <megabytes>\n", argv[0]);
    return 2;
  }
  const std::size_t size = std::strtoull(argv[2], nullptr, 10) * 1024 * 1024;
  std::string text =
      "brimseln\nVersion;7.4.2\nBeginn;2019-01-01\nFirma;M\xFCller & S\xF6hne GmbH\n"
      "Strasse;Lindenstra\xDF"
      "e 12\nOrt;34117 Kassel\n\n";
  text.reserve(size + 64);
  char line[64];
  // Lines as a configuration table gives them: order number, two flags, a count.
  for (long i = 0; text.size() < size; ++i) {
    const int length = std::snprintf(line, sizeof line, "%ld;%s;%s;%ld\n", 1000 + i,
                                     i % 3 ? "J" : "N", i % 5 ? "N" : "J", i % 7 ? i % 50 : 0);
    text.append(line, static_cast<std::size_t>(length));
  }
  if (!quastor::report::WriteReportFileContent(quastor::os::NativePath(argv[1]),
                                               quastor::os::AnsiText(text))) {
    std::fprintf(stderr, "the report could not be written into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
