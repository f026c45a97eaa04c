#pragma once

// The rule by which a received report is judged, written plainly over the whole file in memory
// and independently of the checker's streaming reader, with OpenSSL's MD5, so that a fuzzer can
// compare the two on every input.
//
// A digest line: an optional UTF-8 byte-order mark, 32 hexadecimal digits, at most eight
// carriage returns, a line feed (or the end of the file). The text after it, each CR LF read
// as LF, must begin with "bri" and its MD5 from the fourth byte on must be the digits. Where it
// does not, the text with a mail client's CR CR LF undone, or the bytes as they are (a tool
// that wrote LF for CR LF), may still hold: then only the line ends were changed.

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quastor::fuzz {

struct ReferenceVerdict {
  std::string verdict;  // "unchanged", "changed", "not_a_report"
  std::string reason;   // "", "line_ends", "editor", "content", "empty", "no_digest_line",
                        // "digest_upper_case"
  bool line_ends = false;
  bool byte_order_mark = false;
  bool trailing_blank_line = false;
};

inline std::string ReferenceMd5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

// Each CR LF as LF; `widened`: a mail client's CR CR LF for each CR LF undone first, so that a
// run of n CRs before a LF leaves n - 2 (none for a single CR). Other bytes as they are.
inline std::string ReferenceDecode(const std::string& body, bool widened) {
  std::string text;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') {
      std::size_t end = i;
      while (end < body.size() && body[end] == '\r') ++end;
      if (end < body.size() && body[end] == '\n') {
        // CRs i..end-1 stand before a line feed: as written only the last belongs to it.
        const std::size_t run = end - i;
        text.append(widened ? (run > 2 ? run - 2 : 0) : run - 1, '\r');
        i = end - 1;
        continue;
      }
      text.append(end - i, '\r');
      i = end - 1;
      continue;
    }
    text += body[i];
  }
  return text;
}

// 0: no, 1: the whole text, 2: the text without its last line feed.
inline int ReferenceHolds(const std::string& text, const std::string& digits) {
  if (text.size() < 3 || text.compare(0, 3, "bri") != 0) return 0;
  if (ReferenceMd5Hex(text.substr(3)) == digits) return 1;
  if (text.size() > 3 && text.back() == '\n' &&
      ReferenceMd5Hex(text.substr(3, text.size() - 4)) == digits) {
    return 2;
  }
  return 0;
}

inline ReferenceVerdict ReferenceJudge(const std::string& file) {
  ReferenceVerdict v;
  if (file.empty()) return {"not_a_report", "empty"};
  std::string rest = file;
  const bool bom = rest.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (bom) rest.erase(0, 3);
  const std::size_t line_end = rest.find('\n');
  std::string line = rest.substr(0, line_end);
  std::size_t carriage_returns = 0;
  if (line_end != std::string::npos) {
    while (!line.empty() && line.back() == '\r') {
      line.pop_back();
      ++carriage_returns;
    }
  }
  const bool hex = line.size() == 32 && carriage_returns <= 8 &&
                   std::all_of(line.begin(), line.end(), [](char c) {
                     return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                   });
  if (!hex) return {"not_a_report", "no_digest_line"};
  if (std::any_of(line.begin(), line.end(), [](char c) { return c >= 'A' && c <= 'F'; })) {
    return {"not_a_report", "digest_upper_case"};
  }
  const std::string body = line_end == std::string::npos ? "" : rest.substr(line_end + 1);

  // Line feeds without a CR, the digest line's own included, and with two or more in the text.
  std::size_t bare = line_end != std::string::npos && carriage_returns == 0 ? 1 : 0;
  std::size_t doubled = 0;
  bool last_bare = bare == 1;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\n') continue;
    const bool cr = i >= 1 && body[i - 1] == '\r';
    bare += cr ? 0 : 1;
    doubled += cr && i >= 2 && body[i - 2] == '\r' ? 1 : 0;
    last_bare = !cr;
  }

  v.byte_order_mark = bom;
  int holds = ReferenceHolds(ReferenceDecode(body, false), line);
  if (holds != 0) {
    const std::size_t added_bare = holds == 2 && last_bare ? 1 : 0;
    // A CR CR LF in the text is then a value's own CR LF; on the digest line it is a change.
    v.line_ends = bare > added_bare || carriage_returns > 1;
  } else if (doubled > 0 && (holds = ReferenceHolds(ReferenceDecode(body, true), line)) != 0) {
    v.line_ends = true;
  } else if (bare > 0 && (holds = ReferenceHolds(body, line)) != 0) {
    // A tool that wrote each CR LF as LF: the bytes as they are.
    v.line_ends = true;
  } else {
    return {"changed", "content"};
  }
  v.trailing_blank_line = holds == 2;
  if (!v.line_ends && !v.byte_order_mark && !v.trailing_blank_line) {
    v.verdict = "unchanged";
    return v;
  }
  v.verdict = "changed";
  v.reason = v.byte_order_mark || v.trailing_blank_line ? "editor" : "line_ends";
  return v;
}

// The records of the text as written: the data source, the settings up to the first empty line
// (a line that does not begin with one of the five names and ';', and any line after one that
// ends with CR, goes on the value before it),
// the number of configuration rows after it (a row goes on over a line break while it has a
// number and a semicolon at its start and is not yet three semicolons with a number after the
// last).
struct ReferenceContents {
  std::string data_source;
  std::vector<std::pair<std::string, std::string>> settings;
  bool has_separator = false;
  std::uint64_t rows = 0;
};

inline bool ReferenceDecimal(const std::string& text) {
  const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  return text.size() > digits && std::all_of(text.begin() + static_cast<long>(digits), text.end(),
                                             [](char c) { return c >= '0' && c <= '9'; });
}

inline bool ReferenceSettingStart(const std::string& line) {
  for (const char* name : {"Version", "Beginn", "Firma", "Strasse", "Ort"}) {
    const std::string prefix = std::string(name) + ";";
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

inline ReferenceContents ReferenceLines(const std::string& text) {
  ReferenceContents contents;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  bool any_setting = false;
  bool went_on = false;  // the settings line before ended with CR: a value's own CR LF
  std::string row;
  bool row_open = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool value_goes_on = went_on;
    went_on = i > 0 && !contents.has_separator && !lines[i].empty() && lines[i].back() == '\r';
    if (i == 0) {
      contents.data_source = lines[i];
    } else if (contents.has_separator) {
      row = row_open ? row + "\n" + lines[i] : lines[i];
      const std::size_t first = row.find(';');
      const std::size_t last = row.rfind(';');
      const bool can_go_on = first != std::string::npos && ReferenceDecimal(row.substr(0, first));
      const bool complete = can_go_on && std::count(row.begin(), row.end(), ';') >= 3 &&
                            ReferenceDecimal(row.substr(last + 1));
      row_open = can_go_on && !complete;
      if (!row_open) ++contents.rows;
    } else if (any_setting && value_goes_on) {
      contents.settings.back().second += "\n" + lines[i];
    } else if (lines[i].empty()) {
      contents.has_separator = true;
    } else if (any_setting && !ReferenceSettingStart(lines[i])) {
      contents.settings.back().second += "\n" + lines[i];
    } else {
      any_setting = true;
      const std::size_t semicolon = lines[i].find(';');
      contents.settings.emplace_back(
          lines[i].substr(0, semicolon),
          semicolon == std::string::npos ? "" : lines[i].substr(semicolon + 1));
    }
  }
  if (row_open) ++contents.rows;
  return contents;
}

}  // namespace quastor::fuzz
