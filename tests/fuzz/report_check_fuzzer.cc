// The checker's streaming reader against the plain reference of the digest rule: any bytes, or
// a report made from fuzzed text and altered as mail clients and editors alter it, fed to the
// reader in pieces of fuzzed sizes. Verdict, reason, what was changed and the report's lines
// must be the reference's.

#include "check/report_check.h"
#include "check/report_compare.h"
#include "check/report_reader.h"
#include "tests/fuzz/report_check_reference.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace quastor;

// Aborting is what makes the fuzzer count the input as a failure and keep it, so a mismatch never
// returns to the caller.
[[noreturn]] void Fail(const char* what, const std::string& got, const std::string& expected) {
  std::fprintf(stderr, "%s: reader [%s], reference [%s]\n", what, got.c_str(), expected.c_str());
  std::abort();
}

void Expect(const char* what, const std::string& got, const std::string& expected) {
  if (got != expected) Fail(what, got, expected);
}

// The search resumes in the input behind each match and never looks at what was inserted, so
// turning "\n" into "\r\n" ends. `from` must not be empty: an empty match would leave `position`
// where it is and loop forever.
std::string Replace(const std::string& bytes, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t position = 0;
  for (std::size_t found; (found = bytes.find(from, position)) != std::string::npos;
       position = found + from.size()) {
    out.append(bytes, position, found - position).append(to);
  }
  return out.append(bytes, position);
}

// A report as Quastor writes it from the text, altered as the flags say.
std::string MadeReport(FuzzedDataProvider& input) {
  const std::string text = "bri" + input.ConsumeRandomLengthString(2048);
  // The digest covers the text from its fourth byte on, with plain line feeds, so it is taken
  // before the line ends are widened.
  std::string file = fuzz::ReferenceMd5Hex(text.substr(3)) + "\r\n" + Replace(text, "\n", "\r\n");
  const unsigned flags = input.ConsumeIntegral<unsigned char>();
  if (flags & 1) file = Replace(file, "\r\n", "\n");
  // After flag 1 this finds only the CR LF that came from a CR in the text itself: "a\r\n" is
  // written as "a\r\r\n", flag 1 makes it "a\r\n" and flag 2 "a\r\r\n" again.
  if (flags & 2) file = Replace(file, "\r\n", "\r\r\n");
  if (flags & 4) file = "\xEF\xBB\xBF" + file;
  if (flags & 8) file += "\r\n";
  if ((flags & 16) && !file.empty()) {
    // The mask is never 0, so exactly one byte really changes; coming last, it can also hit the
    // byte-order mark or the added blank line.
    file[input.ConsumeIntegralInRange<std::size_t>(0, file.size() - 1)] ^=
        static_cast<char>(input.ConsumeIntegralInRange<int>(1, 255));
  }
  return file;
}

// The piece sizes are used in turn and the last piece is cut to what is left: 10 bytes with sizes
// 4 and 5 go in as 4, 5 and 1. No sizes means the whole file at once. A size of 0 would never
// advance.
check::ReadResult ReadInPieces(const std::string& file, const std::vector<std::size_t>& pieces,
                               check::LineEnds line_ends, check::LineSink* sink = nullptr) {
  check::ReportReader reader(line_ends, sink);
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  std::size_t at = 0;
  for (std::size_t i = 0; at < file.size() && reader.WantsMore(); ++i) {
    const std::size_t piece =
        std::min(file.size() - at, pieces.empty() ? file.size() : pieces[i % pieces.size()]);
    reader.Feed(bytes + at, piece);
    at += piece;
  }
  return reader.Finish();
}

// The names must be spelled as in ReferenceVerdict. The reference never says "too_large" or
// "unreadable", so a reader that does fails the comparison.
const char* VerdictName(check::Verdict verdict) {
  switch (verdict) {
    case check::Verdict::kUnchanged:
      return "unchanged";
    case check::Verdict::kChanged:
      return "changed";
    case check::Verdict::kNotAReport:
      return "not_a_report";
    case check::Verdict::kTooLarge:
      return "too_large";
    case check::Verdict::kUnreadable:
      break;
  }
  return "unreadable";
}

const char* ReasonName(check::Reason reason) {
  switch (reason) {
    case check::Reason::kNone:
      return "";
    case check::Reason::kLineEnds:
      return "line_ends";
    case check::Reason::kEditor:
      return "editor";
    case check::Reason::kContent:
      return "content";
    case check::Reason::kEmpty:
      return "empty";
    case check::Reason::kNoDigestLine:
      return "no_digest_line";
    case check::Reason::kDigestUpperCase:
      return "digest_upper_case";
    case check::Reason::kTooLarge:
      return "too_large";
    case check::Reason::kUnreadable:
      break;
  }
  return "unreadable";
}

std::string Flags(bool line_ends, bool byte_order_mark, bool trailing_blank_line) {
  return std::string(line_ends ? "L" : "-") + (byte_order_mark ? "B" : "-") +
         (trailing_blank_line ? "T" : "-");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // The sizes are drawn before the file, which may take all remaining bytes. Up to 70 bytes, a
  // piece can split a digest line or hold it whole, since that has at most 44: mark 3, digits 32,
  // carriage returns 8, line feed 1.
  std::vector<std::size_t> pieces(input.ConsumeIntegralInRange<int>(0, 4));
  for (std::size_t& piece : pieces) piece = input.ConsumeIntegralInRange<std::size_t>(1, 70);
  const std::string file =
      input.ConsumeBool() ? MadeReport(input) : input.ConsumeRemainingBytesAsString();

  check::ReportRecords records;  // the compare's records, by the same rule
  const check::ReadResult as_written =
      ReadInPieces(file, pieces, check::LineEnds::kAsWritten, &records);
  records.Finish();
  check::UndonePasses undone;
  // Other line ends need a fresh reader over the file from its start, here with the same pieces;
  // these passes get no sink, so the records stay those of the text as written.
  if (check::NeedsWidenedPass(as_written)) {
    undone.widened = ReadInPieces(file, pieces, check::LineEnds::kWidened);
  }
  if (check::NeedsNarrowedPass(as_written)) {
    undone.narrowed = ReadInPieces(file, pieces, check::LineEnds::kNarrowed);
  }
  const check::CheckResult result = check::Judge(as_written, undone);
  const fuzz::ReferenceVerdict expected = fuzz::ReferenceJudge(file);
  Expect("verdict", VerdictName(result.verdict), expected.verdict);
  Expect("reason", ReasonName(result.reason), expected.reason);
  Expect("changes",
         Flags(result.changes.line_ends, result.changes.byte_order_mark,
               result.changes.trailing_blank_line),
         Flags(expected.line_ends, expected.byte_order_mark, expected.trailing_blank_line));

  // The lines the maker is shown, from any file with a digest line.
  if (as_written.digest_line != check::DigestLineKind::kDigest || as_written.contents.truncated) {
    return 0;
  }
  std::string rest = file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? file.substr(3) : file;
  const std::size_t line_end = rest.find('\n');
  const std::string body = line_end == std::string::npos ? "" : rest.substr(line_end + 1);
  // Decoded as written even where the verdict rests on an undone pass, because `got` comes from
  // the first pass too.
  const fuzz::ReferenceContents lines = fuzz::ReferenceLines(fuzz::ReferenceDecode(body, false));
  const check::ReportContents& got = as_written.contents;
  Expect("data source", got.data_source, lines.data_source);
  Expect("rows", std::to_string(got.configuration_rows), std::to_string(lines.rows));
  if (got.has_separator) {
    Expect("compared rows", std::to_string(records.row_count()), std::to_string(lines.rows));
  }
  Expect("separator", got.has_separator ? "yes" : "no", lines.has_separator ? "yes" : "no");
  // Equal sizes are settled first, so the loop's index is valid on both sides.
  Expect("settings", std::to_string(got.settings.size()), std::to_string(lines.settings.size()));
  for (std::size_t i = 0; i < got.settings.size(); ++i) {
    Expect("setting name", got.settings[i].first, lines.settings[i].first);
    Expect("setting value", got.settings[i].second, lines.settings[i].second);
  }
  return 0;
}
