#pragma once

// Plain reference implementations of the report's rules, written independently of the code
// under test, so that a fuzzer can compare the two on every input.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quastor::fuzz {

struct ReferenceInteger {
  std::uint32_t value = 0;
  bool exact = false;
};

inline bool IsDigitOfBase(char c, int base) {
  if (base == 16)
    return std::string_view("0123456789abcdefABCDEF").find(c) != std::string_view::npos;
  if (base == 8) return c >= '0' && c <= '7';
  return c >= '0' && c <= '9';
}

// The integer a character value spells: white space, an optional sign, 0x/0X for hexadecimal,
// a leading 0 for octal, the digits up to the first other character; above 4294967295 the
// result is 4294967295 (also after a minus sign), otherwise a minus negates modulo 2^32.
// Exact only when nothing but blanks follows, a digit was read and nothing overflowed.
inline ReferenceInteger ReferenceCharToUInt32(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string_view::npos) return {};
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';

  int base = 10;
  const std::string_view rest = text.substr(i);
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    i += 2;
  } else if (!rest.empty() && rest[0] == '0') {
    base = 8;
  }

  std::string digits;
  while (i < text.size() && IsDigitOfBase(text[i], base)) digits.push_back(text[i++]);
  if (digits.empty()) return {};

  // strtoull on nothing but the digits: no second sign, prefix or white space can sneak in.
  errno = 0;
  const unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, base);
  const bool overflow = errno == ERANGE || parsed > 4294967295ull;
  const bool only_blanks_follow = text.substr(i).find_first_not_of(' ') == std::string_view::npos;

  ReferenceInteger result;
  result.exact = !overflow && only_blanks_follow;
  if (overflow) {
    result.value = 4294967295u;
  } else {
    const auto value = static_cast<std::uint32_t>(parsed);
    result.value = negative ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(value)) : value;
  }
  return result;
}

}  // namespace quastor::fuzz
