#pragma once

#include "check/record_rule.h"
#include "check/utf8_text.h"
#include "report/md5.h"
#include "report/md5_stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quastor::check {

// How the first line of a file reads.
enum class DigestLineKind {
  kNone,       // the file is empty
  kDigest,     // 32 lower-case hexadecimal digits, as Quastor writes them
  kUpperCase,  // 32 hexadecimal digits, some in upper case: a hand or a tool rewrote them
  kOther,      // anything else: not a report
};

// How the line ends of the text are turned back into the line feeds that the digest covers.
enum class LineEnds {
  kAsWritten,  // each carriage return + line feed is one line feed, as Quastor writes them
  // Undoes a mail client that wrote each CR LF as CR CR LF: one carriage return fewer before
  // each line feed, then CR LF as LF. A value's own CR LF (CR CR LF as written, CR CR CR LF
  // widened) keeps its carriage return; a single CR before a line feed, a line the client left
  // alone, is dropped.
  kWidened,
  // Undoes a tool that wrote each CR LF as LF: the bytes as they are. A value's own CR LF,
  // CR CR LF as written, is then CR LF again.
  kNarrowed,
};

// What the report's first lines say, as raw bytes in the sender's code page. Each value is kept
// up to kMaxKeptLine bytes, so that a hostile file cannot make the reader grow.
struct ReportContents {
  static constexpr std::size_t kMaxKeptLine = 64 * 1024;
  static constexpr std::size_t kMaxKeptSettings = 32;

  std::string data_source;
  std::vector<std::pair<std::string, std::string>> settings;  // "Einstellung;Wert"
  bool truncated = false;                // a value or the list of settings was cut for the display
  bool has_separator = false;            // the empty line after the settings was there
  std::uint64_t configuration_rows = 0;  // rows after the empty line, joined as record_rule.h says
};

// What one pass over a file's bytes found.
struct ReadResult {
  bool byte_order_mark = false;  // the file began with the UTF-8 byte-order mark
  DigestLineKind digest_line = DigestLineKind::kNone;
  bool digest_line_ended = false;  // the first line had a line feed
  char stated_digest[33] = {};     // the first line's digits, when kDigest

  // The digest of the text from its fourth byte on, and of the same without its last line
  // feed (an empty line an editor added at the end), when the text ended with one.
  report::Md5Digest digest = {};
  std::optional<report::Md5Digest> digest_without_last_line_feed;
  bool text_begins_as_written = false;  // the first three bytes, which the digest skips, fit

  std::uint64_t bare_line_feeds = 0;  // line feeds without a carriage return, the first line's too
  bool last_line_feed_bare = false;
  bool digest_line_widened = false;  // the first line ended with more than one CR
  // CR CR LF after the first line: a value's own CR LF as Quastor writes it, or a mail client
  // that widened each line end once more.
  std::uint64_t doubled_carriage_returns = 0;
  bool carriage_return_line_ends = false;  // a line feed after the first line had a CR before it

  // The text after the first line is valid UTF-8 with a character beyond ASCII.
  bool multi_byte_utf8 = false;

  ReportContents contents;
};

// Receives the text after the first line as the pass decodes it, line by line: the parts of a
// line, then its end (also of a last line without a line feed). For a comparison of reports.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void LinePart(const unsigned char* data, std::size_t size) = 0;
  virtual void LineEnd() = 0;
};

// Reads a file's bytes as they come, piece by piece, in constant memory: the first line is
// judged, and the rest is digested with its line ends turned back into line feeds and split into
// the lines shown to the maker.
class ReportReader {
 public:
  // `sink`, when given, must outlive the reader.
  explicit ReportReader(LineEnds line_ends = LineEnds::kAsWritten, LineSink* sink = nullptr);

  void Feed(const unsigned char* data, std::size_t size);
  // False once the first line shows that the rest cannot matter (no digest line).
  bool WantsMore() const;
  // The result; the reader is spent.
  ReadResult Finish();

 private:
  void FeedFirstLine(const unsigned char* data, std::size_t size, std::size_t& used);
  void JudgeFirstLine(bool ended);
  void FeedText(const unsigned char* data, std::size_t size);
  const unsigned char* FeedConfigurationLines(const unsigned char* data, const unsigned char* end);
  void Emit(const unsigned char* data, std::size_t size);
  void EmitLineFeed();
  void EmitHeldCarriageReturns();
  std::size_t CarriageReturnsOfLineEnd(std::size_t carriage_returns) const;
  void KeepLineBytes(const unsigned char* data, std::size_t size);
  void EndLine();
  void EndSettingsLine();
  void EndRowLine();
  void DigestDecoded(const unsigned char* data, std::size_t size);
  void FlushDecoded();

  LineEnds line_ends_;
  LineSink* sink_;
  ReadResult result_;
  bool seen_bytes_ = false;
  bool in_text_ = false;
  std::string first_line_;  // bounded: a digest line is short

  std::size_t held_carriage_returns_ = 0;  // at the end of the last piece, before a possible LF

  // The decoded text of the current piece, digested in one go; room for a piece and the
  // 16-byte copies of the bulk loop beyond it.
  std::unique_ptr<unsigned char[]> decoded_;
  std::size_t decoded_size_ = 0;
  std::uint64_t decoded_total_ = 0;
  bool line_feed_held_ = false;  // the last decoded byte so far, a line feed, not yet digested
  report::Md5Stream md5_;
  Utf8Scan utf8_;
  unsigned char first_bytes_[3] = {};

  // The line being kept for the display: 0 the data source, then the settings.
  bool keeping_lines_ = true;  // until the empty line after the settings
  std::uint64_t line_index_ = 0;
  std::string line_;               // bounded by ReportContents::kMaxKeptLine
  std::uint64_t line_length_ = 0;  // the whole line's, kept or not
  std::uint64_t settings_seen_ = 0;
  bool last_setting_kept_ = false;
  unsigned char last_line_byte_ = 0;  // of the line being kept, whether kept or cut
  bool value_goes_on_ = false;        // the last settings line ended with a value's CR
  RowRule row_;                       // the configuration row being read
  bool row_open_ = false;
};

// The whole pass over bytes held in memory (tests, the fuzzer).
ReadResult ReadReportBytes(const std::string& bytes, LineEnds line_ends = LineEnds::kAsWritten);

}  // namespace quastor::check
