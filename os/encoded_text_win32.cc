// The ANSI code page (GetACP), UTF-8 and UTF-16 through the system's own conversions.
#include "encoded_text_win32.h"

#include <windows.h>

#include <climits>
#include <utility>

namespace quastor::os {
namespace {

// From UTF-16 into `code_page` without a best-fit or default character: false when a character
// has no equivalent there (for UTF-8: a lone surrogate), so that two different texts never give
// the same bytes. `out` is a std::string or a Secret.
template <typename Out>
bool FromWide(UINT code_page, std::wstring_view text, Out& out) {
  // WideCharToMultiByte fails on a length of 0, which would make an empty text look like one that
  // cannot be converted.
  if (text.empty()) return true;
  if (text.size() > INT_MAX) return false;
  const int wide_length = static_cast<int>(text.size());
  // UTF-8 takes neither flag nor default character; it reports what it cannot write instead.
  const DWORD flags = code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used_default_out = code_page == CP_UTF8 ? nullptr : &used_default;
  // The first call only measures, so that `out` gets its exact size once; the second writes. An
  // "é" measures 2 bytes in UTF-8 and 1 in code page 1252. The length is passed explicitly, so no
  // closing NUL is counted.
  const int length = WideCharToMultiByte(code_page, flags, text.data(), wide_length, nullptr, 0,
                                         nullptr, used_default_out);
  if (length <= 0 || used_default) return false;
  out.resize(static_cast<std::size_t>(length));
  return WideCharToMultiByte(code_page, flags, text.data(), wide_length, out.data(), length,
                             nullptr, used_default_out) == length &&
         !used_default;
}

// `Typed` names the encoding, but the bytes follow `code_page` alone: each caller has to pair the
// two correctly.
template <typename Typed, typename Bytes>
std::optional<Typed> Converted(UINT code_page, std::wstring_view text) {
  Bytes bytes;
  if (!FromWide(code_page, text, bytes)) return std::nullopt;
  return Typed(std::move(bytes));
}

// Into UTF-16; `flags` MB_ERR_INVALID_CHARS refuses what is no character, 0 replaces it.
std::optional<std::wstring> ToWide(UINT code_page, DWORD flags, std::string_view text) {
  // As in FromWide, a length of 0 would be reported as a failure; an empty text is a valid result,
  // not a refusal.
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(code_page, flags, text.data(), length, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (MultiByteToWideChar(code_page, flags, text.data(), length, wide.data(), needed) != needed) {
    return std::nullopt;
  }
  return wide;
}

}  // namespace

std::optional<AnsiText> WideToAnsi(std::wstring_view text) {
  // GetACP gives the real number instead of CP_ACP, so where the system's ANSI code page is UTF-8
  // itself, FromWide sees CP_UTF8 and picks the flags that it accepts.
  return Converted<AnsiText, std::string>(GetACP(), text);
}

std::optional<AnsiSecret> WideToAnsiSecret(std::wstring_view text) {
  return Converted<AnsiSecret, Secret>(GetACP(), text);
}

std::optional<ConnectText> WideToConnectText(std::wstring_view text) {
  return Converted<ConnectText, std::string>(CP_UTF8, text);
}

std::optional<ConnectSecret> WideToConnectSecret(std::wstring_view text) {
  return Converted<ConnectSecret, Secret>(CP_UTF8, text);
}

std::optional<Utf8Text> WideToUtf8(std::wstring_view text) {
  return Converted<Utf8Text, std::string>(CP_UTF8, text);
}

Utf8Text AnsiToUtf8ForShowing(const AnsiText& text) {
  // Goes through UTF-16, as Windows has no direct conversion between two code pages. If either
  // step fails, the text shows as empty.
  return WideToUtf8(AnsiToWide(text)).value_or(Utf8Text());
}

namespace {

std::string JoinedPath(const NativePath& folder, std::string_view name) {
  std::string path = folder.bytes();
  if (!name.empty()) {
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path.push_back('\\');
    path.append(name);
  }
  return path;
}

}  // namespace

Utf8Text PathForShowing(const NativePath& folder, std::string_view name) {
  return Utf8Text(JoinedPath(folder, name));
}

std::optional<Utf8Text> PathAsUtf8Exact(const NativePath& folder, std::string_view name) {
  NativePath path(JoinedPath(folder, name));
  // Converted only as a test of the bytes; the wide result is dropped and the path goes out
  // unchanged.
  if (!NativePathToWide(path)) return std::nullopt;
  return Utf8Text(path.bytes());
}

std::wstring Utf8ToWideForShowing(const Utf8Text& text) {
  return ToWide(CP_UTF8, 0, text.view()).value_or(std::wstring());
}

std::optional<std::wstring> Utf8ToWideExact(const Utf8Text& text) {
  return ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, text.view());
}

std::optional<std::wstring> NativePathToWide(const NativePath& path) {
  return ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, path.view());
}

std::optional<NativePath> WideToNativePath(std::wstring_view path) {
  return Converted<NativePath, std::string>(CP_UTF8, path);
}

// The trailing () zeroes the whole buffer, so the extra element is already the closing NUL;
// `length_` leaves it out.
WideSecret::WideSecret(std::size_t length) : text_(new wchar_t[length + 1]()), length_(length) {}

// The source is left with null and 0, so exactly one object erases and frees the buffer.
WideSecret::WideSecret(WideSecret&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)), length_(std::exchange(other.length_, 0)) {}

WideSecret& WideSecret::operator=(WideSecret&& other) noexcept {
  if (this != &other) {
    // The old text is erased before its pointer is overwritten. Without the check above, moving an
    // object onto itself would destroy its own text here.
    Release();
    text_ = std::exchange(other.text_, nullptr);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

WideSecret::~WideSecret() { Release(); }

void WideSecret::Release() {
  if (text_ == nullptr) return;
  // Has to come before delete[], while the memory is still owned. The size is in bytes and covers
  // the NUL: 8 characters of 2 bytes make 18.
  EraseSecret(text_, (length_ + 1) * sizeof(wchar_t));
  delete[] text_;
  text_ = nullptr;
  length_ = 0;
}

std::optional<WideSecret> ConnectSecretToWide(const ConnectSecret& text) {
  const std::string_view bytes = text.view();
  if (bytes.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  // An empty password skips the call, which would fail on size 0, and ends as a WideSecret of
  // length 0 that still holds its NUL.
  const int length = bytes.empty() ? 0
                                   : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                                         bytes.data(), size, nullptr, 0);
  if (length < 0 || (length == 0 && !bytes.empty())) return std::nullopt;
  WideSecret wide(static_cast<std::size_t>(length));
  // If this fails, the destructor of `wide` erases whatever was already written.
  if (length != 0 && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size,
                                         wide.data(), length) != length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<AnsiText> ConnectTextToAnsi(const ConnectText& text) {
  // Two steps can refuse: bytes that are no UTF-8 here, a character that the ANSI code page lacks
  // in WideToAnsi.
  const std::optional<std::wstring> wide = ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, text.view());
  if (!wide) return std::nullopt;
  return WideToAnsi(*wide);
}

std::optional<AnsiSecret> ConnectSecretToAnsi(const ConnectSecret& text) {
  // Holds the UTF-16 copy of the password until the return; view() points into it, and its
  // destructor then erases it.
  const std::optional<WideSecret> wide = ConnectSecretToWide(text);
  if (!wide) return std::nullopt;
  return WideToAnsiSecret(wide->view());
}

ConnectText AnsiToConnectText(const AnsiText& text) {
  const std::optional<Utf8Text> utf8 = WideToUtf8(AnsiToWide(text));
  // A failed conversion gives an empty text, since the return type has no way to refuse.
  return ConnectText(utf8 ? utf8->bytes() : std::string());
}

std::wstring AnsiToWide(const AnsiText& text) {
  // With flags 0 bad bytes are replaced, so a non-empty text comes back empty only when it exceeds
  // INT_MAX bytes or the system call fails.
  return ToWide(CP_ACP, 0, text.view()).value_or(std::wstring());
}

}  // namespace quastor::os
