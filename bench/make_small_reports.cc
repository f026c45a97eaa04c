// Writes many small reports with the bytes of Quastor's own report writer (ReportFileBytes: the
// digest line and the CR LF text), for the checker's benchmark of many files
// (scripts/bench_check.sh): each about 600 bytes, as a small installation's is. Written plainly,
// without the writer's flush to disk for each, which would take minutes for 20,000 files.
//
//   bench_make_small_reports <folder> <count>
//
// The files are <folder>/report-<n>.dat.

#include "report/report_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string ReportText(long number) {
  std::string text = "brimseln\nVersion;7.4." + std::to_string(number % 10) +
                     "\nBeginn;2019-01-01\nFirma;M\xFCller & S\xF6hne GmbH " +
                     std::to_string(number) +
                     "\nStrasse;Lindenstra\xDF"
                     "e 12\nOrt;34117 Kassel\n\n";
  char line[64];
  for (long i = 0; text.size() < 600; ++i) {
    const int length = std::snprintf(line, sizeof line, "%ld;%s;%s;%ld\n", 1000 + i,
                                     (i + number) % 3 ? "J" : "N", i % 5 ? "N" : "J", i % 7);
    text.append(line, static_cast<std::size_t>(length));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> <count>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  for (long number = 0; number < count; ++number) {
    const std::string bytes =
        quastor::report::ReportFileBytes(quastor::os::AnsiText(ReportText(number)));
    const std::string path = (folder / ("report-" + std::to_string(number) + ".dat")).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "%s could not be written\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
