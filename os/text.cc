#include "text.h"

#include "code_page.h"

#include <cstdint>

namespace quastor::os {
namespace {

int code_page_is_multibyte = -1;  // -1: not decided yet

void LowerCaseAscii(std::string& text) {
  for (char& c : text) c = LowerAsciiLetter(c);
}

template <typename Out>
void AppendUtf8(Out& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

template <typename Out>
bool AppendUtf8Of(std::wstring_view text, Out& out) {
  for (const wchar_t wc : text) {
    const auto c = static_cast<std::uint32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    AppendUtf8(out, c);
  }
  return true;
}

}  // namespace

void DecideCodePage() { code_page_is_multibyte = SystemCodePageIsMultibyte() ? 1 : 0; }

bool IsMultibyteCodePage() {
  if (code_page_is_multibyte < 0) DecideCodePage();
  return code_page_is_multibyte == 1;
}

void LowerCaseInPlace(std::string& text) {
  if (IsMultibyteCodePage()) {
    LowerCaseMultibyte(text);
  } else {
    LowerCaseAscii(text);
  }
}

std::optional<std::string> WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  if (!AppendUtf8Of(text, out)) return std::nullopt;
  return out;
}

bool AppendWideAsUtf8(std::wstring_view text, Secret& out) {
  // Four bytes are the most one code point takes.
  out.reserve(out.size() + 4 * text.size());
  return AppendUtf8Of(text, out);
}

}  // namespace quastor::os
