#pragma once

#include "check/kept_input.h"
#include "check/report_reader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quastor::check {

enum class Verdict {
  kUnchanged,   // the file is as Quastor wrote it
  kChanged,     // a report, but not as written
  kNotAReport,  // empty, or no digest line
  kUnreadable,  // the file cannot be opened or read
  kTooLarge,    // beyond the size a caller set, not read to its end
};

// Why, for every verdict but kUnchanged.
enum class Reason {
  kNone,
  kLineEnds,      // only the line ends differ (a mail client)
  kEditor,        // a byte-order mark or an empty last line was added (an editor), the rest holds
  kContent,       // the text itself differs
  kEmpty,         // an empty file
  kNoDigestLine,  // the first line is not 32 hexadecimal digits
  kDigestUpperCase,  // the first line's digits are in upper case, which Quastor never writes
  kUnreadable,
  kTooLarge,
};

// What was changed, where the digest tells: the line ends, an added byte-order mark, an added
// empty line at the end. All false when the content itself differs.
struct Changes {
  bool line_ends = false;
  bool byte_order_mark = false;
  bool trailing_blank_line = false;
};

struct CheckResult {
  Verdict verdict = Verdict::kUnreadable;
  Reason reason = Reason::kUnreadable;
  Changes changes;
  ReportContents contents;       // the report's lines, shown only for an unchanged file
  bool multi_byte_utf8 = false;  // its text is UTF-8 beyond ASCII (see ReadResult)
  std::string error;             // the system's message, for kUnreadable
};

// Passes that undo what a tool did to the line ends, each made only where it can help: the
// digest failed on the file as written, and the file has line ends of the kind the tool leaves.
struct UndonePasses {
  std::optional<ReadResult> widened;   // CR CR LF: a mail client wrote each CR LF as CR CR LF
  std::optional<ReadResult> narrowed;  // bare LF beside CR LF: a tool wrote each CR LF as LF
};
bool NeedsWidenedPass(const ReadResult& as_written);
bool NeedsNarrowedPass(const ReadResult& as_written);

// The verdict on the pass as written and the undoing passes made. The digest on the file as
// written decides first: a CR CR LF there is a value's own line break; only when the digest
// fails may a tool's line ends explain it.
CheckResult Judge(const ReadResult& as_written, const UndonePasses& undone);

// Reads the input once, in constant memory: the pass as written over the bytes as they come,
// then, where a tool's line ends may explain a mismatch, the passes that undo them over the bytes
// the input kept. `size_limit`, when not 0, ends the reading beyond that many bytes with
// kTooLarge.
CheckResult CheckInput(KeptInput& input, std::uint64_t size_limit = 0);
// The same for a path as ProgramArguments gives it ("-": standard input).
CheckResult CheckReportFile(const std::string& path);

// The lines of the pass as written once more, over the bytes the input kept, into `sink`; false,
// with the reason in `error`, when they cannot be had.
bool ReplayLines(KeptInput& input, LineSink& sink, std::string& error);

// The verdict on bytes in memory, with the same passes.
CheckResult CheckReportBytes(const std::string& bytes);

}  // namespace quastor::check
