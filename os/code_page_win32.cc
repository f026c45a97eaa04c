// The system's ANSI code page (GetACP) and its "A" conversions.
#include "code_page.h"
#include "text.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace quastor::os {
namespace {

// The length of the character that starts at `lead` in the ANSI code page.
std::size_t CharacterLength(UINT code_page, unsigned char lead) {
  if (code_page == CP_UTF8) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
  }
  return IsDBCSLeadByteEx(code_page, lead) ? 2 : 1;
}

// Into the ANSI code page without a best-fit or default character: nullopt when a character
// has no equivalent there, so that two different texts never give the same bytes.
template <typename Out>
std::optional<Out> ToCodePage(UINT code_page, std::wstring_view text) {
  if (text.empty()) return Out();
  if (text.size() > INT_MAX) return std::nullopt;
  const int wide_length = static_cast<int>(text.size());
  // UTF-8 takes neither flag nor default character; it reports what it cannot write instead.
  const DWORD flags = code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used_default_out = code_page == CP_UTF8 ? nullptr : &used_default;
  const int length = WideCharToMultiByte(code_page, flags, text.data(), wide_length, nullptr, 0,
                                         nullptr, used_default_out);
  if (length <= 0 || used_default) return std::nullopt;
  Out out;
  out.resize(static_cast<std::size_t>(length));
  if (WideCharToMultiByte(code_page, flags, text.data(), wide_length, out.data(), length, nullptr,
                          used_default_out) != length ||
      used_default) {
    return std::nullopt;
  }
  return out;
}

// One character of more than one byte, lowered by the system, unless that would make it ASCII
// (the candidate names are ASCII); nullopt when it is no valid character.
std::optional<std::string> LowerCharacter(UINT code_page, std::string_view character) {
  wchar_t wide[2];
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, character.data(),
                                    static_cast<int>(character.size()), wide, 2);
  if (n <= 0) return std::nullopt;
  wchar_t lowered[2] = {wide[0], n > 1 ? wide[1] : L'\0'};
  CharLowerBuffW(lowered, static_cast<DWORD>(n));
  if (n == 1 && lowered[0] < 0x80) return std::string(character);
  return ToCodePage<std::string>(code_page,
                                 std::wstring_view(lowered, static_cast<std::size_t>(n)));
}

}  // namespace

bool SystemCodePageIsMultibyte() {
  CPINFO info{};
  return GetCPInfo(GetACP(), &info) && info.MaxCharSize >= 2;
}

void LowerCaseMultibyte(std::string& text) {
  const UINT code_page = GetACP();
  std::string lowered;
  lowered.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = CharacterLength(code_page, static_cast<unsigned char>(text[i]));
    if (n == 1 || i + n > text.size()) {
      // One-byte characters follow the ASCII rule; a cut-off character keeps its bytes.
      lowered.push_back(LowerAsciiLetter(text[i]));
      ++i;
      continue;
    }
    const std::optional<std::string> lower =
        LowerCharacter(code_page, std::string_view(text.data() + i, n));
    if (!lower) {
      // An invalid sequence: keep its first byte and resynchronise.
      lowered.push_back(text[i]);
      ++i;
      continue;
    }
    lowered.append(*lower);
    i += n;
  }
  text = std::move(lowered);
}

std::optional<std::string> WideToLocale(std::wstring_view text) {
  return ToCodePage<std::string>(GetACP(), text);
}

std::optional<Secret> WideToLocaleSecret(std::wstring_view text) {
  return ToCodePage<Secret>(GetACP(), text);
}

// UTF-8 from UTF-16, surrogate pairs joined; a lone surrogate is refused.
std::optional<std::string> WideToConnectText(std::wstring_view text) {
  return ToCodePage<std::string>(CP_UTF8, text);
}

std::optional<Secret> WideToConnectSecret(std::wstring_view text) {
  return ToCodePage<Secret>(CP_UTF8, text);
}

std::string PathForShowing(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!name.empty()) {
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path.push_back('\\');
    path.append(name);
  }
  return path;
}

std::string LocaleToUtf8ForShowing(std::string_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return std::string();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace quastor::os
