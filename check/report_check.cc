#include "check/report_check.h"

#include "check/input_file.h"

#include <cstring>
#include <tuple>
#include <vector>

namespace quastor::check {
namespace {

constexpr std::size_t kReadPiece = 256 * 1024;

bool DigestMatches(const report::Md5Digest& digest, const char* stated) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < digest.size(); ++i) {
    if (stated[2 * i] != kDigits[digest[i] >> 4] ||
        stated[2 * i + 1] != kDigits[digest[i] & 0x0F]) {
      return false;
    }
  }
  return true;
}

// Whether the digest holds on the pass: as it stands, or without an empty line at the end.
enum class Holds { kNo, kWhole, kWithoutLastLine };

Holds DigestHolds(const ReadResult& pass, const char* stated) {
  if (!pass.text_begins_as_written) return Holds::kNo;
  if (DigestMatches(pass.digest, stated)) return Holds::kWhole;
  if (pass.digest_without_last_line_feed &&
      DigestMatches(*pass.digest_without_last_line_feed, stated)) {
    return Holds::kWithoutLastLine;
  }
  return Holds::kNo;
}

Holds UndoneHolds(const UndonePasses& undone, const char* stated) {
  for (const std::optional<ReadResult>* pass : {&undone.widened, &undone.narrowed}) {
    if (!*pass) continue;
    if (const Holds holds = DigestHolds(**pass, stated); holds != Holds::kNo) return holds;
  }
  return Holds::kNo;
}

CheckResult NotAReport(Reason reason) {
  CheckResult result;
  result.verdict = Verdict::kNotAReport;
  result.reason = reason;
  return result;
}

CheckResult Changed(Changes changes) {
  CheckResult result;
  result.verdict = Verdict::kChanged;
  result.changes = changes;
  if (changes.byte_order_mark || changes.trailing_blank_line) {
    result.reason = Reason::kEditor;
  } else if (changes.line_ends) {
    result.reason = Reason::kLineEnds;
  } else {
    result.reason = Reason::kContent;
  }
  return result;
}

// One pass with a reader, piece by piece; false when the file cannot be read.
bool ReadFile(const std::string& path, LineEnds line_ends, ReadResult& result, std::string& error,
              LineSink* sink = nullptr) {
  InputFile file(path);
  if (!file.is_open()) {
    error = file.error();
    return false;
  }
  ReportReader reader(line_ends, sink);
  std::vector<unsigned char> buffer(kReadPiece);
  while (reader.WantsMore()) {
    const long long count = file.Read(buffer.data(), buffer.size());
    if (count < 0) {
      error = file.error();
      return false;
    }
    if (count == 0) break;
    reader.Feed(buffer.data(), static_cast<std::size_t>(count));
  }
  result = reader.Finish();
  return true;
}

CheckResult Unreadable(std::string error) {
  CheckResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

bool NeedsWidenedPass(const ReadResult& as_written) {
  return as_written.digest_line == DigestLineKind::kDigest &&
         as_written.doubled_carriage_returns > 0 &&
         DigestHolds(as_written, as_written.stated_digest) == Holds::kNo;
}

bool NeedsNarrowedPass(const ReadResult& as_written) {
  return as_written.digest_line == DigestLineKind::kDigest && as_written.bare_line_feeds > 0 &&
         as_written.carriage_return_line_ends &&
         DigestHolds(as_written, as_written.stated_digest) == Holds::kNo;
}

CheckResult Judge(const ReadResult& as_written, const UndonePasses& undone) {
  switch (as_written.digest_line) {
    case DigestLineKind::kNone:
      return NotAReport(Reason::kEmpty);
    case DigestLineKind::kOther:
      return NotAReport(Reason::kNoDigestLine);
    case DigestLineKind::kUpperCase:
      return NotAReport(Reason::kDigestUpperCase);
    case DigestLineKind::kDigest:
      break;
  }
  const char* stated = as_written.stated_digest;
  Changes changes;
  changes.byte_order_mark = as_written.byte_order_mark;
  Holds holds = DigestHolds(as_written, stated);
  if (holds != Holds::kNo) {
    // An empty line added with a bare line feed is the editor's, not a line end changed. A
    // CR CR LF in the text is a value's own CR LF: the digest holds with it.
    const std::uint64_t added_bare =
        holds == Holds::kWithoutLastLine && as_written.last_line_feed_bare ? 1 : 0;
    changes.line_ends = as_written.bare_line_feeds > added_bare || as_written.digest_line_widened ||
                        !as_written.digest_line_ended;
  } else if ((holds = UndoneHolds(undone, stated)) != Holds::kNo) {
    changes.line_ends = true;
  } else {
    return Changed(Changes{});
  }
  changes.trailing_blank_line = holds == Holds::kWithoutLastLine;
  if (changes.line_ends || changes.byte_order_mark || changes.trailing_blank_line) {
    return Changed(changes);
  }
  CheckResult result;
  result.verdict = Verdict::kUnchanged;
  result.reason = Reason::kNone;
  result.contents = as_written.contents;
  return result;
}

CheckResult CheckReportFile(const std::string& path, LineSink* sink) {
  ReadResult as_written;
  std::string error;
  if (!ReadFile(path, LineEnds::kAsWritten, as_written, error, sink)) return Unreadable(error);
  UndonePasses undone;
  for (const auto& [needed, pass, line_ends] :
       {std::tuple{NeedsWidenedPass(as_written), &undone.widened, LineEnds::kWidened},
        std::tuple{NeedsNarrowedPass(as_written), &undone.narrowed, LineEnds::kNarrowed}}) {
    if (!needed) continue;
    pass->emplace();
    if (!ReadFile(path, line_ends, **pass, error)) return Unreadable(error);
  }
  return Judge(as_written, undone);
}

CheckResult CheckReportBytes(const std::string& bytes) {
  const ReadResult as_written = ReadReportBytes(bytes, LineEnds::kAsWritten);
  UndonePasses undone;
  if (NeedsWidenedPass(as_written)) undone.widened = ReadReportBytes(bytes, LineEnds::kWidened);
  if (NeedsNarrowedPass(as_written)) undone.narrowed = ReadReportBytes(bytes, LineEnds::kNarrowed);
  return Judge(as_written, undone);
}

}  // namespace quastor::check
