#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quastor::check {

// How a report's lines are joined back into what Quastor wrote them from: the data source, the
// settings "Name;Wert" and the configuration rows "BestellNr;installiert;Demo;DemoAnzahl". A
// value may hold line breaks (and semicolons), which the file does not tell from line ends:
// - a settings line that does not begin with one of the five names and ';' goes on the value
//   before it (a value's line break); so does any line, an empty one too, after a settings line
//   that ends with CR: the file's CR CR LF, a value's own CR LF (Quastor writes each LF as
//   CR LF), which may end the value or stand before a line that looks like a setting;
// - a configuration row is complete once it has three semicolons, a number before the first and
//   a number after the last (the writer prints both numbers with "%d"); until then the next line
//   goes on it, but only after a number and a semicolon: a line that begins otherwise (an empty
//   line, a settings line after a value's empty line) stays a row of its own, so that it cannot
//   swallow the rows after it.
// The check counts and shows records by this rule, the compare compares them.

// The settings the report asks for, in the order the comparison shows them.
inline constexpr std::string_view kSettingNames[] = {"Version", "Beginn", "Firma", "Strasse",
                                                     "Ort"};

// Whether a settings line begins a setting of its own (one of the five names and ';').
bool BeginsWithSettingName(std::string_view line);

// Whether the next settings line goes on this line's value whatever it holds: the line (as
// written, its line end taken off) ends with the CR of a value's own CR LF.
inline bool ValueGoesOn(std::string_view line) { return !line.empty() && line.back() == '\r'; }

// "%d" as the writer prints it: an optional minus and digits.
bool IsDecimal(std::string_view text);

// A configuration row as its bytes come, line part by line part, in constant memory whatever its
// length.
class RowRule {
 public:
  // Starts the next row.
  void Begin() { *this = RowRule(); }
  void Add(const unsigned char* data, std::size_t size);
  // A line break inside the row, which it holds as LF.
  void AddLineBreak();
  bool Complete() const;
  // Whether the next line goes on the row when it is not complete.
  bool CanGoOn() const { return semicolons_ > 0 && first_field_decimal_; }

  // The same rule for a whole line of at most kWholeLineMax bytes that begins a row, judged in a
  // few word operations: the bulk of a report is such lines. `line` must have 32 readable bytes.
  static constexpr std::size_t kWholeLineMax = 30;
  static inline bool LineIsCompleteRow(const unsigned char* line, std::size_t size);

 private:
  enum class Field : unsigned char { kEmpty, kMinus, kDigits, kOther };
  static Field Next(Field field, unsigned char byte);

  unsigned semicolons_ = 0;  // up to 3
  bool first_field_decimal_ = false;
  Field field_ = Field::kEmpty;  // the field after the last semicolon (or the first)
};

namespace row_rule_detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// One bit for each byte of the word (bit i for byte i) whose high bit is set in `marks`.
inline std::uint32_t PackedBits(std::uint64_t marks) {
  return static_cast<std::uint32_t>(((marks >> 7) * 0x0102040810204080ULL) >> 56);
}

// The bytes equal to `value`, exactly (no borrow between bytes).
inline std::uint64_t EqualBytes(std::uint64_t word, unsigned char value) {
  const std::uint64_t differ = word ^ (kOnes * value);
  return ~(((differ & kLow7) + kLow7) | differ) & kHighs;
}

inline std::uint64_t DigitBytes(std::uint64_t word) {
  const std::uint64_t low = word & kLow7;
  const std::uint64_t at_least_0 = low + kOnes * (0x80 - '0');
  const std::uint64_t beyond_9 = low + kOnes * (0x80 - '9' - 1);
  return at_least_0 & ~beyond_9 & ~word & kHighs;
}

// Whether the bytes [begin, end) of the line are "%d": digits, after an optional minus.
inline bool DecimalField(std::uint32_t digits, const unsigned char* line, std::size_t begin,
                         std::size_t end) {
  if (begin < end && line[begin] == '-') ++begin;
  if (begin >= end) return false;
  const std::uint32_t field = ((std::uint32_t{1} << (end - begin)) - 1) << begin;
  return (digits & field) == field;
}

}  // namespace row_rule_detail

// Inline: it runs once for each line of the bulk of a report.
inline bool RowRule::LineIsCompleteRow(const unsigned char* line, std::size_t size) {
  using namespace row_rule_detail;
  if (size > kWholeLineMax) return false;
  // Two words cover the lines of most rows; the branch to the other two is well predicted.
  std::uint32_t semicolons = 0;
  std::uint32_t digits = 0;
  for (std::size_t at = 0; at < (size > 16 ? 32u : 16u); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, line + at, 8);
    semicolons |= PackedBits(EqualBytes(word, ';')) << at;
    digits |= PackedBits(DigitBytes(word)) << at;
  }
  semicolons &= (std::uint32_t{1} << size) - 1;
  // At least three semicolons: two of them cleared, one is left.
  const std::uint32_t after_two =
      semicolons & (semicolons - 1) & ((semicolons & (semicolons - 1)) - 1);
  if (after_two == 0) return false;
  const std::size_t first = static_cast<std::size_t>(std::countr_zero(semicolons));
  const std::size_t last = 31 - static_cast<std::size_t>(std::countl_zero(semicolons));
  return DecimalField(digits, line, 0, first) && DecimalField(digits, line, last + 1, size);
}

}  // namespace quastor::check
