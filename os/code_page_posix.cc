// The process locale's character set, chosen by setlocale(LC_ALL, "") at start-up.
#include "code_page.h"
#include "text.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace quastor::os {
namespace {

// A character that is not plain ASCII is lowered by the C library, unless that would turn it
// into an ASCII letter (the capital I with a dot, the Kelvin sign): the candidate names are ASCII,
// and a name that only looks like one after lowering is not a name the driver manager knows.
wchar_t LowerNonAscii(wchar_t wc) {
  const auto lowered = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc)));
  return lowered < 0x80 ? wc : lowered;
}

}  // namespace

void LowerCaseMultibyte(std::string& text) {
  std::string lowered;
  lowered.reserve(text.size());
  std::mbstate_t in_state{};
  std::size_t i = 0;
  while (i < text.size()) {
    wchar_t wc = 0;
    const std::size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &in_state);
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      // NUL, an invalid or a cut-off sequence: keep the byte and resynchronise.
      lowered.push_back(text[i]);
      in_state = std::mbstate_t{};
      ++i;
      continue;
    }
    if (n == 1) {
      // One-byte characters follow the ASCII rule in every locale: a Turkish locale would
      // lower "I" to a dotless i, and no candidate name would match any more.
      lowered.push_back(LowerAsciiLetter(text[i]));
      ++i;
      continue;
    }
    char out[MB_LEN_MAX];
    std::mbstate_t out_state{};
    const std::size_t m = std::wcrtomb(out, LowerNonAscii(wc), &out_state);
    if (m == static_cast<std::size_t>(-1)) {
      lowered.append(text, i, n);
    } else {
      lowered.append(out, m);
    }
    i += n;
  }
  text = std::move(lowered);
}

bool SystemCodePageIsMultibyte() { return MB_CUR_MAX >= 2; }

namespace {

// The C library's plain C locale knows only ASCII; a desktop under it (LANG unset, or naming a
// locale that is not installed) still types and shows UTF-8.
bool IsPlainCLocale() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
}

template <typename Out>
bool AppendWideAsLocale(std::wstring_view text, Out& out) {
  std::mbstate_t state{};
  char buffer[MB_LEN_MAX];
  bool converted = true;
  for (const wchar_t wc : text) {
    const std::size_t n = std::wcrtomb(buffer, wc, &state);
    if (n == static_cast<std::size_t>(-1)) {
      converted = false;
      break;
    }
    out.append(std::string_view(buffer, n));
  }
  // The last character may be a password's.
  EraseSecret(buffer, sizeof buffer);
  return converted;
}

}  // namespace

std::optional<std::string> WideToLocale(std::wstring_view text) {
  if (IsPlainCLocale()) return WideToUtf8(text);
  std::string out;
  out.reserve(text.size());
  if (!AppendWideAsLocale(text, out)) return std::nullopt;
  return out;
}

std::optional<Secret> WideToLocaleSecret(std::wstring_view text) {
  Secret out;
  if (IsPlainCLocale()) {
    if (!AppendWideAsUtf8(text, out)) return std::nullopt;
    return out;
  }
  out.reserve(text.size() * MB_CUR_MAX);
  if (!AppendWideAsLocale(text, out)) return std::nullopt;
  return out;
}

std::optional<std::string> WideToConnectText(std::wstring_view text) { return WideToLocale(text); }

std::optional<Secret> WideToConnectSecret(std::wstring_view text) {
  return WideToLocaleSecret(text);
}

namespace {

// Valid UTF-8 as it is; each byte of an invalid sequence as U+FFFD.
std::string Utf8Repaired(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (valid && length >= 3) {
      // No overlong forms, no surrogates, nothing beyond U+10FFFF.
      const auto second = static_cast<unsigned char>(text[i + 1]);
      valid = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0) &&
              !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second >= 0x90);
    }
    if (!valid) {
      out.append("\xEF\xBF\xBD");
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

std::string PathForShowing(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!name.empty()) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
  }
  return LocaleToUtf8ForShowing(path);
}

std::string LocaleToUtf8ForShowing(std::string_view text) {
  // The plain C locale's bytes are taken as the UTF-8 that the desktop has there.
  if (IsPlainCLocale()) return Utf8Repaired(text);
  std::wstring wide;
  wide.reserve(text.size());
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < text.size()) {
    wchar_t wc = 0;
    const std::size_t length = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      wide.push_back(L'\uFFFD');
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    wide.push_back(length == 0 ? L'\0' : wc);
    i += length == 0 ? 1 : length;
  }
  return WideToUtf8(wide).value_or(std::string());
}

}  // namespace quastor::os
