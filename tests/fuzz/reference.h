#pragma once

// Plain reference implementations of the report's rules, written independently of the code
// under test, so that a fuzzer can compare the two on every input.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// The data source names unixODBC lists from an odbc.ini text, as found by running its
// SQLDataSources on odd files: the text is read in lines of at most 999 bytes (a longer line
// goes on as a new one; the line feed counts), each ending at its first NUL. Blank lines and
// comments (';' or '#' after blanks) are skipped. Before the first section any other line, and
// a '[' that is not in the first column, make the whole file list nothing; after it, a line
// whose first non-blank is '[' opens a section and any other line is a key or noise. The name
// is the text after '[' up to the first ']' or the end of the line, without surrounding
// blanks (isspace in the C locale); an empty name ends the list; "ODBC Data Sources" in any
// case is skipped.
inline std::vector<std::string> ReferenceDataSourceNames(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    line.push_back(c);
    if (c == '\n' || line.size() == 999) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);

  const auto is_blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  std::vector<std::string> names;
  bool seen_section = false;
  for (std::string raw : lines) {
    raw = raw.c_str();  // up to the first NUL
    std::size_t i = 0;
    while (i < raw.size() && is_blank(raw[i])) ++i;
    if (i == raw.size() || raw[i] == ';' || raw[i] == '#') continue;
    if (raw[i] != '[' || (!seen_section && i != 0)) {
      if (!seen_section) return {};
      continue;
    }
    seen_section = true;
    std::string name;
    for (++i; i < raw.size() && raw[i] != ']'; ++i) name.push_back(raw[i]);
    while (!name.empty() && is_blank(name.back())) name.pop_back();
    while (!name.empty() && is_blank(name.front())) name.erase(0, 1);
    if (name.empty()) break;
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (folded != "odbc data sources") names.push_back(name);
  }
  return names;
}

}  // namespace quastor::fuzz
