#include "report/value_conversion.h"

#include "report/value_append.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace quastor::report {
namespace {

constexpr std::uint64_t kUInt32Max = 4294967295u;
constexpr double kTwoPow32 = 4294967296.0;

template <typename Integer>
void AppendDecimal(std::string& out, Integer value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// printf's "%0<width>d": the sign first, then zeros up to the width, then the digits.
void AppendZeroPadded(std::string& out, std::int64_t value, int width) {
  char digits[24];
  const std::uint64_t magnitude =
      value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
  const int digit_count = static_cast<int>(result.ptr - digits);
  if (value < 0) {
    out.push_back('-');
    --width;
  }
  if (digit_count < width) out.append(static_cast<std::size_t>(width - digit_count), '0');
  out.append(digits, result.ptr);
}

// printf's "%f": fixed point, six decimals, always a point whatever the locale says.
void AppendFixedSix(std::string& out, double value) {
  char buffer[400];  // the longest double in fixed notation needs 317 characters
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  out.append(buffer, result.ptr);
}

void AppendDate(std::string& out, const DATE_STRUCT& date) {
  AppendZeroPadded(out, date.year, 4);
  out.push_back('-');
  AppendZeroPadded(out, date.month, 2);
  out.push_back('-');
  AppendZeroPadded(out, date.day, 2);
}

void AppendTime(std::string& out, unsigned hour, unsigned minute, unsigned second) {
  AppendZeroPadded(out, hour, 2);
  out.push_back(':');
  AppendZeroPadded(out, minute, 2);
  out.push_back(':');
  AppendZeroPadded(out, second, 2);
}

void AppendTimeStamp(std::string& out, const TIMESTAMP_STRUCT& stamp) {
  AppendDate(out, DATE_STRUCT{stamp.year, stamp.month, stamp.day});
  out.push_back(' ');
  AppendTime(out, stamp.hour, stamp.minute, stamp.second);
  out.push_back('.');
  // The fraction is unsigned; a driver never sends more than 999999999 billionths.
  AppendZeroPadded(out, stamp.fraction, 9);
}

// Each byte as two upper-case digits, its low four bits first.
void AppendBinary(std::string& out, const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.reserve(out.size() + 2 * bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kDigits[byte & 0x0F]);
    out.push_back(kDigits[byte >> 4]);
  }
}

// Non-negative values lose their fraction and are reduced modulo 2^32 (fmod is exact for
// every finite double, so values of 2^63 and more reduce correctly as well). Negative values
// give 0; NaN and the infinities have no integer part and give 0 too.
std::uint32_t FloatingToUInt32(double value, bool& exact) {
  if (std::isnan(value) || std::isinf(value) || value < 0) {
    exact = false;
    return 0;
  }
  const double integer_part = std::trunc(value);
  exact = integer_part < kTwoPow32;
  return static_cast<std::uint32_t>(std::fmod(integer_part, kTwoPow32));
}

template <typename Signed>
std::uint32_t SignedToUInt32(Signed value, bool& exact) {
  exact = value >= 0;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;  // larger than every base
}

}  // namespace

void AppendSignedDecimal(std::string& out, uint32_t value) {
  AppendDecimal(out, static_cast<std::int32_t>(value));
}

void AppendValueText(std::string& out, const db::WDataValue& value) {
  // Text is what nearly every report field holds: it skips the dispatch over all types.
  if (const auto* text = std::get_if<db::WDVCharRef>(&value)) {
    out.append(text->text);
    return;
  }
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          // The empty value is the empty text.
        } else if constexpr (std::is_same_v<T, db::WDVCharRef>) {
          out.append(v.text);
        } else if constexpr (std::is_same_v<T, db::WDVBinaryRef>) {
          AppendBinary(out, v.bytes);
        } else if constexpr (std::is_same_v<T, db::WDVSLongRef> ||
                             std::is_same_v<T, db::WDVULongRef>) {
          AppendDecimal(out, v.value);
        } else if constexpr (std::is_same_v<T, db::WDVSShortRef> ||
                             std::is_same_v<T, db::WDVUShortRef> ||
                             std::is_same_v<T, db::WDVSTinyIntRef> ||
                             std::is_same_v<T, db::WDVUTinyIntRef> ||
                             std::is_same_v<T, db::WDVBitRef>) {
          // Widened to int, with the sign of its own type.
          AppendDecimal(out, static_cast<int>(v.value));
        } else if constexpr (std::is_same_v<T, db::WDVFloatRef> ||
                             std::is_same_v<T, db::WDVDoubleRef>) {
          AppendFixedSix(out, static_cast<double>(v.value));
        } else if constexpr (std::is_same_v<T, db::WDVDateRef>) {
          AppendDate(out, v.value);
        } else if constexpr (std::is_same_v<T, db::WDVTimeRef>) {
          AppendTime(out, v.value.hour, v.value.minute, v.value.second);
        } else if constexpr (std::is_same_v<T, db::WDVTimeStampRef>) {
          AppendTimeStamp(out, v.value);
        } else {
          static_assert(sizeof(T) == 0, "every representation needs a text");
        }
      },
      value);
}

std::string ValueToText(const db::WDataValue& value, bool* exact) {
  std::string text;
  AppendValueText(text, value);
  if (exact != nullptr) *exact = !db::IsEmpty(value);
  return text;
}

uint32_t ValueToUInt32(const db::WDataValue& value, bool* exact) {
  // An integer column's value, as nearly every row has it, skips the dispatch over all types.
  bool is_exact = false;
  if (const auto* number = std::get_if<db::WDVSLongRef>(&value)) {
    const std::uint32_t result = SignedToUInt32(number->value, is_exact);
    if (exact != nullptr) *exact = is_exact;
    return result;
  }
  const std::uint32_t result = std::visit(
      [&is_exact](const auto& v) -> std::uint32_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, db::WDVCharRef>) {
          return CharToUInt32(v.text, &is_exact);
        } else if constexpr (std::is_same_v<T, db::WDVSLongRef> ||
                             std::is_same_v<T, db::WDVSShortRef> ||
                             std::is_same_v<T, db::WDVSTinyIntRef>) {
          return SignedToUInt32(v.value, is_exact);
        } else if constexpr (std::is_same_v<T, db::WDVULongRef> ||
                             std::is_same_v<T, db::WDVUShortRef> ||
                             std::is_same_v<T, db::WDVUTinyIntRef> ||
                             std::is_same_v<T, db::WDVBitRef>) {
          is_exact = true;
          return v.value;
        } else if constexpr (std::is_same_v<T, db::WDVFloatRef> ||
                             std::is_same_v<T, db::WDVDoubleRef>) {
          return FloatingToUInt32(static_cast<double>(v.value), is_exact);
        } else {
          // Empty, binary, date, time and timestamp values have no integer.
          return 0;
        }
      },
      value);
  if (exact != nullptr) *exact = is_exact;
  return result;
}

uint32_t CharToUInt32(std::string_view text, bool* exact) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  int base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < text.size() && text[i] == '0') {
    base = 8;  // the 0 itself is read as the first octal digit
  }

  std::uint64_t magnitude = 0;
  bool any_digit = false;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= base) break;
    any_digit = true;
    if (!overflow) {
      magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
      overflow = magnitude > kUInt32Max;
    }
  }

  if (exact != nullptr) {
    const bool only_blanks_follow = text.find_first_not_of(' ', i) == std::string_view::npos;
    *exact = any_digit && !overflow && only_blanks_follow;
  }
  if (overflow) return static_cast<std::uint32_t>(kUInt32Max);
  const auto value = static_cast<std::uint32_t>(magnitude);
  return negative ? 0u - value : value;
}

}  // namespace quastor::report
