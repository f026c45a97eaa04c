#include "check/report_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace quastor::check {
namespace {

constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
constexpr std::size_t kDigestDigits = 32;
// A byte-order mark, the digits and a few carriage returns (a mail client may add one or two):
// a longer first line is no digest line.
constexpr std::size_t kMaxDigestLineCarriageReturns = 8;
constexpr std::size_t kMaxFirstLine =
    sizeof kByteOrderMark + kDigestDigits + kMaxDigestLineCarriageReturns;
// The decoded text is digested a piece at a time: few calls, a buffer that stays small.
constexpr std::size_t kDecodedPiece = 64 * 1024;
constexpr std::size_t kCopyStep = 32;
constexpr std::size_t kDecodedCapacity = kDecodedPiece + 2 * kCopyStep;
// The digest covers the text from its fourth byte on: the first three are the start of the data
// source's name, which is always one of "brimsel.db" and "brimseln".
constexpr std::size_t kUndigestedBytes = 3;
constexpr char kTextBegins[] = "bri";

// The index of the first line feed in the kCopyStep bytes at `bytes`, kCopyStep when there is
// none: eight bytes at a time, without a call per line. The lowest flagged byte of the
// zero-byte test is exact; only bytes above a true hit can be flagged falsely.
static_assert(std::endian::native == std::endian::little, "the byte order of x86 and x86-64");
std::size_t FirstLineFeed(const unsigned char* bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  for (std::size_t at = 0; at < kCopyStep; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    const std::uint64_t line_feeds = word ^ (kOnes * '\n');
    const std::uint64_t zero_bytes = (line_feeds - kOnes) & ~line_feeds & kHighs;
    if (zero_bytes != 0) return at + static_cast<std::size_t>(std::countr_zero(zero_bytes)) / 8;
  }
  return kCopyStep;
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsUpperHex(char c) { return c >= 'A' && c <= 'F'; }

}  // namespace

ReportReader::ReportReader(LineEnds line_ends, LineSink* sink)
    : line_ends_(line_ends), sink_(sink), decoded_(new unsigned char[kDecodedCapacity]) {}

bool ReportReader::WantsMore() const {
  return !in_text_ || result_.digest_line == DigestLineKind::kDigest;
}

void ReportReader::Feed(const unsigned char* data, std::size_t size) {
  if (!in_text_) {
    std::size_t used = 0;
    FeedFirstLine(data, size, used);
    data += used;
    size -= used;
  }
  if (!in_text_ || result_.digest_line != DigestLineKind::kDigest) return;
  utf8_.Feed(data, size);
  while (size > 0) {
    const std::size_t piece = std::min(size, kDecodedPiece);
    FeedText(data, piece);
    FlushDecoded();
    data += piece;
    size -= piece;
  }
}

void ReportReader::FeedFirstLine(const unsigned char* data, std::size_t size, std::size_t& used) {
  seen_bytes_ = seen_bytes_ || size > 0;
  const void* found = std::memchr(data, '\n', size);
  const std::size_t line_part =
      found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data) : size;
  const std::size_t room = kMaxFirstLine + 1 - first_line_.size();
  first_line_.append(reinterpret_cast<const char*>(data), std::min(line_part, room));
  if (first_line_.size() > kMaxFirstLine) {
    // Too long for a digest line, whatever follows.
    JudgeFirstLine(false);
    in_text_ = true;
    used = size;
    return;
  }
  if (!found) {
    used = size;
    return;
  }
  JudgeFirstLine(true);
  in_text_ = true;
  used = line_part + 1;
}

void ReportReader::JudgeFirstLine(bool ended) {
  result_.digest_line_ended = ended;
  std::string_view line(first_line_);
  if (line.size() >= sizeof kByteOrderMark &&
      std::memcmp(line.data(), kByteOrderMark, sizeof kByteOrderMark) == 0) {
    result_.byte_order_mark = true;
    line.remove_prefix(sizeof kByteOrderMark);
  }
  if (ended) {
    std::size_t carriage_returns = 0;
    while (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      ++carriage_returns;
    }
    if (carriage_returns == 0) {
      ++result_.bare_line_feeds;
      result_.last_line_feed_bare = true;
    }
    result_.digest_line_widened = carriage_returns > 1;
    if (carriage_returns > kMaxDigestLineCarriageReturns) {
      result_.digest_line = DigestLineKind::kOther;
      return;
    }
  }
  if (!seen_bytes_) {
    result_.digest_line = DigestLineKind::kNone;
    return;
  }
  const bool all_hex =
      line.size() == kDigestDigits &&
      std::all_of(line.begin(), line.end(), [](char c) { return IsLowerHex(c) || IsUpperHex(c); });
  if (!all_hex) {
    result_.digest_line = DigestLineKind::kOther;
  } else if (std::all_of(line.begin(), line.end(), IsLowerHex)) {
    result_.digest_line = DigestLineKind::kDigest;
    std::memcpy(result_.stated_digest, line.data(), kDigestDigits);
    result_.stated_digest[kDigestDigits] = '\0';
  } else {
    result_.digest_line = DigestLineKind::kUpperCase;
  }
}

// Carriage returns at the end of a piece are held back until the next byte shows whether a line
// feed follows them.
void ReportReader::FeedText(const unsigned char* data, std::size_t size) {
  const unsigned char* const end = data + size;
  while (data < end) {
    if (!keeping_lines_ && !row_open_ && line_length_ == 0 && held_carriage_returns_ == 0 &&
        line_ends_ == LineEnds::kAsWritten) {
      data = FeedConfigurationLines(data, end);
      if (data == end) return;
    }
    const auto* line_feed = static_cast<const unsigned char*>(
        std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
    const unsigned char* segment_end = line_feed ? line_feed : end;
    if (segment_end > data) {
      const unsigned char* kept_end = segment_end;
      while (kept_end > data && kept_end[-1] == '\r') --kept_end;
      if (kept_end > data) {
        EmitHeldCarriageReturns();
        Emit(data, static_cast<std::size_t>(kept_end - data));
      }
      // A run of carriage returns may go on from the last piece.
      held_carriage_returns_ += static_cast<std::size_t>(segment_end - kept_end);
    }
    if (!line_feed) return;
    if (held_carriage_returns_ == 0) {
      ++result_.bare_line_feeds;
      result_.last_line_feed_bare = true;
    } else {
      result_.last_line_feed_bare = false;
      if (held_carriage_returns_ > 1) ++result_.doubled_carriage_returns;
      result_.carriage_return_line_ends = true;
      held_carriage_returns_ -= CarriageReturnsOfLineEnd(held_carriage_returns_);
      EmitHeldCarriageReturns();
    }
    held_carriage_returns_ = 0;
    EmitLineFeed();
    data = line_feed + 1;
  }
}

// The bulk of a report: configuration lines shorter than 32 bytes that end in carriage return and
// line feed, copied without a call per line. Returns where a line of another kind, or the piece's
// last line, begins: the general loop takes it from there.
const unsigned char* ReportReader::FeedConfigurationLines(const unsigned char* data,
                                                          const unsigned char* end) {
  unsigned char* const decoded = decoded_.get();
  while (end - data >= static_cast<std::ptrdiff_t>(kCopyStep)) {
    const std::size_t line_feed = FirstLineFeed(data);
    if (line_feed == kCopyStep || line_feed == 0 || data[line_feed - 1] != '\r') return data;
    if (line_feed >= 2 && data[line_feed - 2] == '\r') return data;  // CR CR LF
    // A row that a value's line break continues on the next line.
    if (!RowRule::LineIsCompleteRow(data, line_feed - 1)) return data;
    if (decoded_size_ + kCopyStep > kDecodedPiece) FlushDecoded();
    // One fixed-size copy covers the line (the buffer has room beyond); the line feed then
    // lands on its place.
    std::memcpy(decoded + decoded_size_, data, kCopyStep);
    decoded_size_ += line_feed;
    decoded[decoded_size_ - 1] = '\n';
    ++result_.contents.configuration_rows;
    result_.last_line_feed_bare = false;
    result_.carriage_return_line_ends = true;
    if (sink_ != nullptr) {
      sink_->LinePart(data, line_feed - 1);
      sink_->LineEnd();
    }
    data += line_feed + 1;
  }
  return data;
}

// Of the carriage returns before a line feed, those that belong to the line end rather than to
// the text: as written the last one; widened a second one too, the mail client's; narrowed none.
std::size_t ReportReader::CarriageReturnsOfLineEnd(std::size_t carriage_returns) const {
  switch (line_ends_) {
    case LineEnds::kAsWritten:
      break;
    case LineEnds::kWidened:
      return std::min<std::size_t>(carriage_returns, 2);
    case LineEnds::kNarrowed:
      return 0;
  }
  return 1;
}

void ReportReader::EmitHeldCarriageReturns() {
  static constexpr unsigned char kCarriageReturn = '\r';
  for (; held_carriage_returns_ > 0; --held_carriage_returns_) Emit(&kCarriageReturn, 1);
}

void ReportReader::Emit(const unsigned char* data, std::size_t size) {
  if (size == 0) return;
  if (decoded_size_ + size > kDecodedPiece) FlushDecoded();
  if (size > kDecodedPiece) {
    DigestDecoded(data, size);
  } else {
    std::memcpy(decoded_.get() + decoded_size_, data, size);
    decoded_size_ += size;
  }
  line_length_ += size;
  if (keeping_lines_) {
    KeepLineBytes(data, size);
  } else {
    if (!row_open_) {
      row_.Begin();
      row_open_ = true;
    }
    row_.Add(data, size);
  }
  if (sink_ != nullptr) sink_->LinePart(data, size);
}

void ReportReader::EmitLineFeed() {
  static constexpr unsigned char kLineFeed = '\n';
  if (decoded_size_ + 1 > kDecodedPiece) FlushDecoded();
  decoded_[decoded_size_++] = kLineFeed;
  EndLine();
}

void ReportReader::KeepLineBytes(const unsigned char* data, std::size_t size) {
  const std::size_t room =
      ReportContents::kMaxKeptLine - std::min(line_.size(), ReportContents::kMaxKeptLine);
  if (size > room) result_.contents.truncated = true;
  line_.append(reinterpret_cast<const char*>(data), std::min(size, room));
  last_line_byte_ = data[size - 1];
}

void ReportReader::EndLine() {
  if (sink_ != nullptr) sink_->LineEnd();
  ReportContents& contents = result_.contents;
  if (!keeping_lines_) {
    EndRowLine();
  } else if (line_index_ == 0) {
    contents.data_source = line_;
  } else if (settings_seen_ > 0 && value_goes_on_) {
    EndSettingsLine();
  } else if (line_length_ == 0) {
    // The empty line between the settings and the configuration.
    contents.has_separator = true;
    keeping_lines_ = false;
  } else {
    EndSettingsLine();
  }
  ++line_index_;
  line_.clear();
  line_length_ = 0;
}

void ReportReader::EndSettingsLine() {
  ReportContents& contents = result_.contents;
  const bool went_on = value_goes_on_;
  value_goes_on_ = line_length_ > 0 && last_line_byte_ == '\r';
  if (settings_seen_ > 0 && (went_on || !BeginsWithSettingName(line_))) {
    // A value's line break: the line goes on the setting before it.
    if (!last_setting_kept_) return;
    std::string& value = contents.settings.back().second;
    const std::size_t room =
        ReportContents::kMaxKeptLine - std::min(value.size(), ReportContents::kMaxKeptLine);
    if (line_.size() + 1 > room) contents.truncated = true;
    value.append(("\n" + line_).substr(0, room));
    return;
  }
  ++settings_seen_;
  last_setting_kept_ = contents.settings.size() < ReportContents::kMaxKeptSettings;
  if (!last_setting_kept_) {
    contents.truncated = true;
    return;
  }
  const std::size_t semicolon = line_.find(';');
  if (semicolon == std::string::npos) {
    contents.settings.emplace_back(line_, std::string());
  } else {
    contents.settings.emplace_back(line_.substr(0, semicolon), line_.substr(semicolon + 1));
  }
}

void ReportReader::EndRowLine() {
  if (!row_open_) {
    // An empty line: a row of its own.
    row_.Begin();
    row_open_ = true;
  }
  if (row_.Complete() || !row_.CanGoOn()) {
    ++result_.contents.configuration_rows;
    row_open_ = false;
  } else {
    row_.AddLineBreak();
  }
}

// The first three decoded bytes are set aside; a line feed at the very end is held back, so that
// the digest without it (the text before an added empty line) is one copy of the state away.
void ReportReader::DigestDecoded(const unsigned char* data, std::size_t size) {
  if (decoded_total_ < kUndigestedBytes) {
    const std::size_t taken =
        std::min(size, kUndigestedBytes - static_cast<std::size_t>(decoded_total_));
    std::memcpy(first_bytes_ + decoded_total_, data, taken);
    decoded_total_ += taken;
    data += taken;
    size -= taken;
  }
  if (size == 0) return;
  decoded_total_ += size;
  if (line_feed_held_) {
    static constexpr unsigned char kLineFeed = '\n';
    md5_.Update(&kLineFeed, 1);
    line_feed_held_ = false;
  }
  line_feed_held_ = data[size - 1] == '\n';
  md5_.Update(data, line_feed_held_ ? size - 1 : size);
}

void ReportReader::FlushDecoded() {
  if (decoded_size_ == 0) return;
  DigestDecoded(decoded_.get(), decoded_size_);
  decoded_size_ = 0;
}

ReadResult ReportReader::Finish() {
  if (!in_text_) {
    JudgeFirstLine(false);
    in_text_ = true;
  }
  EmitHeldCarriageReturns();
  if (line_length_ > 0) EndLine();                       // a last line without its line feed
  if (row_open_) ++result_.contents.configuration_rows;  // continued to the end of the file
  FlushDecoded();
  if (line_feed_held_) {
    result_.digest_without_last_line_feed = md5_.Finish();
    static constexpr unsigned char kLineFeed = '\n';
    md5_.Update(&kLineFeed, 1);
  }
  result_.digest = md5_.Finish();
  result_.multi_byte_utf8 = utf8_.multi_byte_utf8();
  result_.text_begins_as_written = decoded_total_ >= kUndigestedBytes &&
                                   std::memcmp(first_bytes_, kTextBegins, kUndigestedBytes) == 0;
  return std::move(result_);
}

ReadResult ReadReportBytes(const std::string& bytes, LineEnds line_ends) {
  ReportReader reader(line_ends);
  reader.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return reader.Finish();
}

}  // namespace quastor::check
