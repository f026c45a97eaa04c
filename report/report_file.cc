#include "report/report_file.h"

#include "report/digest.h"
#include "report/file_replace.h"

#include <algorithm>
#include <string_view>

namespace quastor::report {
namespace {

// Large enough that a 50 MB report needs few writes, small enough to stay a buffer.
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kDigestedFrom = 3;  // the first three characters of the data source name

std::string DigestLine(const std::string& report_text) {
  const std::size_t skipped = std::min(kDigestedFrom, report_text.size());
  char digest[33];
  DigestToHex(reinterpret_cast<const unsigned char*>(report_text.data()) + skipped,
              report_text.size() - skipped, digest);
  std::string line(digest);
  line.append("\r\n");
  return line;
}

// Hands the file's bytes to `sink` piece by piece, every line feed of the text widened to
// carriage return and line feed, so that the file never needs a second copy of the text.
// Stops and returns false as soon as the sink does.
template <typename Sink>
bool ForEachFileChunk(const std::string& digest_line, const std::string& report_text, Sink&& sink) {
  std::string chunk = digest_line;
  chunk.reserve(kChunkSize + 2);
  const std::string_view text(report_text);
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t line_feed = text.find('\n', position);
    const std::size_t end = line_feed == std::string_view::npos ? text.size() : line_feed;
    const std::string_view segment = text.substr(position, end - position);
    if (chunk.size() + segment.size() > kChunkSize) {
      if (!sink(std::string_view(chunk))) return false;
      chunk.clear();
    }
    if (segment.size() >= kChunkSize) {
      if (!sink(segment)) return false;
    } else {
      chunk.append(segment);
    }
    if (line_feed == std::string_view::npos) break;
    chunk.append("\r\n");
    position = line_feed + 1;
  }
  return chunk.empty() || sink(std::string_view(chunk));
}

}  // namespace

std::string ReportFileBytes(const os::AnsiText& text) {
  const std::string& report_text = text.bytes();
  std::string bytes;
  bytes.reserve(34 + report_text.size() +
                static_cast<std::size_t>(std::count(report_text.begin(), report_text.end(), '\n')));
  ForEachFileChunk(DigestLine(report_text), report_text, [&bytes](std::string_view chunk) {
    bytes.append(chunk);
    return true;
  });
  return bytes;
}

WriteResult WriteReportFileContent(const os::NativePath& desktop_path, const os::AnsiText& text) {
  const std::string& report_text = text.bytes();
  // "/BRMSKonf.dat" is no desktop.
  if (desktop_path.empty()) return WriteResult{WriteFault::kFolderMissing, ""};
  // Digested before the folder is touched.
  const std::string digest_line = DigestLine(report_text);
  return ReplaceFileWhole(desktop_path.bytes(), kReportFileName, [&](const ByteSink& sink) {
    return ForEachFileChunk(digest_line, report_text, sink);
  });
}

}  // namespace quastor::report
