// The process locale's character set, chosen by setlocale(LC_ALL, "") at start-up, and UTF-8.
#include "encoded_text.h"

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace quastor::os {
namespace {

// The C library's plain C locale knows only ASCII; a desktop under it (LANG unset, or naming a
// locale that is not installed) still types and shows UTF-8.
bool IsPlainCLocale() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name != nullptr && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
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

// wchar_t holds whole code points here (UTF-32).
template <typename Out>
bool AppendWideAsUtf8(std::wstring_view text, Out& out) {
  // Four bytes are the most one code point takes.
  out.reserve(out.size() + 4 * text.size());
  for (const wchar_t wc : text) {
    const auto c = static_cast<std::uint32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    AppendUtf8(out, c);
  }
  return true;
}

template <typename Out>
bool AppendWideAsLocale(std::wstring_view text, Out& out) {
  if (IsPlainCLocale()) return AppendWideAsUtf8(text, out);
  out.reserve(out.size() + text.size() * MB_CUR_MAX);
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

// The text in the locale's character set as `Typed`, whose bytes are a std::string or a Secret.
template <typename Typed, typename Bytes>
std::optional<Typed> InLocale(std::wstring_view text) {
  Bytes bytes;
  if (!AppendWideAsLocale(text, bytes)) return std::nullopt;
  return Typed(std::move(bytes));
}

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

std::optional<AnsiText> WideToAnsi(std::wstring_view text) {
  return InLocale<AnsiText, std::string>(text);
}

std::optional<AnsiSecret> WideToAnsiSecret(std::wstring_view text) {
  return InLocale<AnsiSecret, Secret>(text);
}

std::optional<ConnectText> WideToConnectText(std::wstring_view text) {
  return InLocale<ConnectText, std::string>(text);
}

std::optional<ConnectSecret> WideToConnectSecret(std::wstring_view text) {
  return InLocale<ConnectSecret, Secret>(text);
}

std::optional<Utf8Text> WideToUtf8(std::wstring_view text) {
  std::string out;
  if (!AppendWideAsUtf8(text, out)) return std::nullopt;
  return Utf8Text(std::move(out));
}

// Connect text is the locale's character set here.
std::optional<AnsiText> ConnectTextToAnsi(const ConnectText& text) {
  return AnsiText(text.bytes());
}

std::optional<AnsiSecret> ConnectSecretToAnsi(const ConnectSecret& text) {
  return AnsiSecret(text.bytes().Copy());
}

ConnectText AnsiToConnectText(const AnsiText& text) { return ConnectText(text.bytes()); }

Utf8Text AnsiToUtf8ForShowing(const AnsiText& text) {
  // The plain C locale's bytes are taken as the UTF-8 that the desktop has there.
  if (IsPlainCLocale()) return Utf8Text(Utf8Repaired(text.view()));
  const std::string_view bytes = text.view();
  std::wstring wide;
  wide.reserve(bytes.size());
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < bytes.size()) {
    wchar_t wc = 0;
    const std::size_t length = std::mbrtowc(&wc, bytes.data() + i, bytes.size() - i, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      wide.push_back(L'\uFFFD');
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    wide.push_back(length == 0 ? L'\0' : wc);
    i += length == 0 ? 1 : length;
  }
  return WideToUtf8(wide).value_or(Utf8Text());
}

namespace {

std::string JoinedPath(const NativePath& folder, std::string_view name) {
  std::string path = folder.bytes();
  if (!name.empty()) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
  }
  return path;
}

}  // namespace

Utf8Text PathForShowing(const NativePath& folder, std::string_view name) {
  return AnsiToUtf8ForShowing(AnsiText(JoinedPath(folder, name)));
}

std::optional<Utf8Text> PathAsUtf8Exact(const NativePath& folder, std::string_view name) {
  std::string path = JoinedPath(folder, name);
  // Repairing changes exactly the bytes that are not UTF-8.
  if (Utf8Repaired(path) != path) return std::nullopt;
  return Utf8Text(std::move(path));
}

}  // namespace quastor::os
