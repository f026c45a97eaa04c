/*
 * Compares the digest stated in a report with the one computed over its text and turns the outcome
 * into a verdict with a reason. The bytes are first read as written; only when that digest fails,
 * and the line ends give cause, are they read again with the line ends widened or narrowed. Judge
 * then weighs all passes together, so a KeptInput and bytes in memory reach their verdict by the
 * same rules. The first pass must be finished before the others, as it decides which are needed.
 */
#include "check/report_check.h"

#include <cstring>
#include <memory>
#include <tuple>

namespace quastor::check {
namespace {

// Compares as lower-case hexadecimal text, the high half of each byte first: the byte 0x3a matches
// "3a" but not "3A". `stated` must hold two characters for each digest byte.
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

// The whole text is tried first, so an empty last line is blamed only when the digest fails with
// it. A text that does not begin as written never holds, whatever its digest.
Holds DigestHolds(const ReadResult& pass, const char* stated) {
  if (!pass.text_begins_as_written) return Holds::kNo;
  if (DigestMatches(pass.digest, stated)) return Holds::kWhole;
  if (pass.digest_without_last_line_feed &&
      DigestMatches(*pass.digest_without_last_line_feed, stated)) {
    return Holds::kWithoutLastLine;
  }
  return Holds::kNo;
}

// `stated` comes from the pass as written. A pass that was not made is skipped, and the widened
// one wins if both hold.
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

// An editor's marks outrank line ends: with a byte-order mark and changed line ends the reason is
// kEditor, while `changes` still carries both flags.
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

// Read pieces as large as this: one buffer for every file of the run, so that a small report
// costs no allocation of its own.
constexpr std::size_t kReadPiece = 256 * 1024;
unsigned char* ReadBuffer() {
  // The passes share this memory and each read overwrites the piece before it, so a piece must be
  // fed before the next Read.
  static const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadPiece]);
  return buffer.get();
}

enum class PassEnd { kRead, kFailed, kTooLarge };

// One pass with a reader over the input's current pass, piece by piece.
PassEnd ReadPass(KeptInput& input, ReportReader& reader, std::uint64_t size_limit = 0) {
  unsigned char* const buffer = ReadBuffer();
  std::uint64_t total = 0;
  while (reader.WantsMore()) {
    const long long count = input.Read(buffer, kReadPiece);
    if (count < 0) return PassEnd::kFailed;
    if (count == 0) break;
    total += static_cast<std::uint64_t>(count);
    // Tested before the piece is fed: with a limit of 100, a file of 100 bytes passes and the
    // 101st ends the pass. A limit of 0 means none.
    if (size_limit != 0 && total > size_limit) return PassEnd::kTooLarge;
    reader.Feed(buffer, static_cast<std::size_t>(count));
  }
  return PassEnd::kRead;
}

CheckResult Unreadable(std::string error) {
  CheckResult result;
  result.error = std::move(error);
  return result;
}

CheckResult TooLarge() {
  CheckResult result;
  result.verdict = Verdict::kTooLarge;
  result.reason = Reason::kTooLarge;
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

namespace {

CheckResult JudgeDigest(const ReadResult& as_written, const UndonePasses& undone) {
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
    // If the one bare line feed belongs to the added empty line, 1 > 1 is false and the line ends
    // do not count as changed; a second one makes it 2 > 1, and they do.
    changes.line_ends = as_written.bare_line_feeds > added_bare || as_written.digest_line_widened ||
                        !as_written.digest_line_ended;
  } else if ((holds = UndoneHolds(undone, stated)) != Holds::kNo) {
    changes.line_ends = true;
  } else {
    // The flags are left empty even if a byte-order mark was seen, as it would otherwise turn the
    // reason from kContent into kEditor.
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

}  // namespace

CheckResult Judge(const ReadResult& as_written, const UndonePasses& undone) {
  CheckResult result = JudgeDigest(as_written, undone);
  result.multi_byte_utf8 = as_written.multi_byte_utf8;
  return result;
}

CheckResult CheckInput(KeptInput& input, std::uint64_t size_limit) {
  if (!input.is_open()) return Unreadable(input.error());
  ReportReader as_written_reader(LineEnds::kAsWritten);
  switch (ReadPass(input, as_written_reader, size_limit)) {
    case PassEnd::kRead:
      break;
    case PassEnd::kFailed:
      return Unreadable(input.error());
    case PassEnd::kTooLarge:
      return TooLarge();
  }
  const ReadResult as_written = as_written_reader.Finish();
  UndonePasses undone;
  for (const auto& [needed, pass, line_ends] :
       {std::tuple{NeedsWidenedPass(as_written), &undone.widened, LineEnds::kWidened},
        std::tuple{NeedsNarrowedPass(as_written), &undone.narrowed, LineEnds::kNarrowed}}) {
    if (!needed) continue;
    ReportReader reader(line_ends);
    // The first pass has already applied the limit, so none is set here. Replay must come before
    // the reading, and each pass needs a new reader for its own line ends.
    if (!input.Replay() || ReadPass(input, reader) != PassEnd::kRead) {
      return Unreadable(input.error());
    }
    pass->emplace(reader.Finish());
  }
  return Judge(as_written, undone);
}

CheckResult CheckReportFile(const std::string& path) {
  KeptInput input(path);
  return CheckInput(input);
}

bool ReplayLines(KeptInput& input, LineSink& sink, std::string& error) {
  ReportReader reader(LineEnds::kAsWritten, &sink);
  // The sink gets lines while the reading goes on, so after a failure it may hold only part of
  // them.
  if (!input.Replay() || ReadPass(input, reader) != PassEnd::kRead) {
    error = input.error();
    return false;
  }
  reader.Finish();
  return true;
}

// No read can fail here and no limit applies, so the verdict comes from Judge alone.
CheckResult CheckReportBytes(const std::string& bytes) {
  const ReadResult as_written = ReadReportBytes(bytes, LineEnds::kAsWritten);
  UndonePasses undone;
  if (NeedsWidenedPass(as_written)) undone.widened = ReadReportBytes(bytes, LineEnds::kWidened);
  if (NeedsNarrowedPass(as_written)) undone.narrowed = ReadReportBytes(bytes, LineEnds::kNarrowed);
  return Judge(as_written, undone);
}

}  // namespace quastor::check
