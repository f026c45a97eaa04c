#include "check/record_rule.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace quastor::check {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// One bit for each byte of the word (bit i for byte i) whose high bit is set in `marks`.
std::uint32_t PackedBits(std::uint64_t marks) {
  return static_cast<std::uint32_t>(((marks >> 7) * 0x0102040810204080ULL) >> 56);
}

// The bytes equal to `value`, exactly (no borrow between bytes).
std::uint64_t EqualBytes(std::uint64_t word, unsigned char value) {
  const std::uint64_t differ = word ^ (kOnes * value);
  return ~(((differ & kLow7) + kLow7) | differ) & kHighs;
}

std::uint64_t DigitBytes(std::uint64_t word) {
  const std::uint64_t low = word & kLow7;
  const std::uint64_t at_least_0 = low + kOnes * (0x80 - '0');
  const std::uint64_t beyond_9 = low + kOnes * (0x80 - '9' - 1);
  return at_least_0 & ~beyond_9 & ~word & kHighs;
}

// Whether the bytes [begin, end) of the line are "%d": digits, after an optional minus.
bool DecimalField(std::uint32_t digits, const unsigned char* line, std::size_t begin,
                  std::size_t end) {
  if (begin < end && line[begin] == '-') ++begin;
  if (begin >= end) return false;
  const std::uint32_t field = ((std::uint32_t{1} << (end - begin)) - 1) << begin;
  return (digits & field) == field;
}

}  // namespace

bool BeginsWithSettingName(std::string_view line) {
  return std::any_of(std::begin(kSettingNames), std::end(kSettingNames),
                     [&](std::string_view name) {
                       return line.size() > name.size() &&
                              line.compare(0, name.size(), name) == 0 && line[name.size()] == ';';
                     });
}

bool IsDecimal(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

RowRule::Field RowRule::Next(Field field, unsigned char byte) {
  const bool digit = byte >= '0' && byte <= '9';
  switch (field) {
    case Field::kEmpty:
      return digit ? Field::kDigits : byte == '-' ? Field::kMinus : Field::kOther;
    case Field::kMinus:
    case Field::kDigits:
      return digit ? Field::kDigits : Field::kOther;
    case Field::kOther:
      break;
  }
  return Field::kOther;
}

void RowRule::Add(const unsigned char* data, std::size_t size) {
  for (const unsigned char* end = data + size; data < end; ++data) {
    if (*data != ';') {
      field_ = Next(field_, *data);
      continue;
    }
    if (semicolons_ == 0) first_field_decimal_ = field_ == Field::kDigits;
    semicolons_ = std::min(semicolons_ + 1, 3u);
    field_ = Field::kEmpty;
  }
}

void RowRule::AddLineBreak() { field_ = Field::kOther; }

bool RowRule::Complete() const {
  return semicolons_ >= 3 && first_field_decimal_ && field_ == Field::kDigits;
}

bool RowRule::LineIsCompleteRow(const unsigned char* line, std::size_t size) {
  if (size > kWholeLineMax) return false;
  std::uint32_t semicolons = 0;
  std::uint32_t digits = 0;
  for (std::size_t at = 0; at < size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, line + at, 8);
    semicolons |= PackedBits(EqualBytes(word, ';')) << at;
    digits |= PackedBits(DigitBytes(word)) << at;
  }
  semicolons &= (std::uint32_t{1} << size) - 1;
  if (std::popcount(semicolons) < 3) return false;
  const std::size_t first = static_cast<std::size_t>(std::countr_zero(semicolons));
  const std::size_t last = 31 - static_cast<std::size_t>(std::countl_zero(semicolons));
  return DecimalField(digits, line, 0, first) && DecimalField(digits, line, last + 1, size);
}

}  // namespace quastor::check
