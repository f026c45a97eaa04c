#pragma once

// The wide (UTF-16) side of Windows for the kinds of encoded_text.h: the W functions of the
// window, the file system, the connect and the mail.

#include "encoded_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace quastor::os {

// Replaces: each invalid byte sequence becomes U+FFFD. For the window, which shows whatever
// it is given.
std::wstring Utf8ToWideForShowing(const Utf8Text& text);
// Refuses: nullopt for bytes that are no UTF-8. For what a program takes as it is given (a mail
// program's fields).
std::optional<std::wstring> Utf8ToWideExact(const Utf8Text& text);

// Refuses: nullopt for bytes that are no UTF-8; a path is never guessed at.
std::optional<std::wstring> NativePathToWide(const NativePath& path);
// Refuses: nullopt for a lone surrogate, which no UTF-8 path can name.
std::optional<NativePath> WideToNativePath(std::wstring_view path);

// UTF-16 that may carry a password: sized once, so that nothing is left behind by growing, and
// erased before it is freed. Ended by a NUL.
class WideSecret {
 public:
  WideSecret() = default;
  explicit WideSecret(std::size_t length);
  WideSecret(WideSecret&& other) noexcept;
  WideSecret& operator=(WideSecret&& other) noexcept;
  WideSecret(const WideSecret&) = delete;
  WideSecret& operator=(const WideSecret&) = delete;
  ~WideSecret();

  wchar_t* data() { return text_; }
  std::wstring_view view() const { return {text_ != nullptr ? text_ : L"", length_}; }

 private:
  void Release();

  wchar_t* text_ = nullptr;
  std::size_t length_ = 0;
};

// Refuses: nullopt for bytes that are no UTF-8. A password or the connect string that carries
// one, for SQLDriverConnectW.
std::optional<WideSecret> ConnectSecretToWide(const ConnectSecret& text);

// Replaces: as MultiByteToWideChar maps the ANSI code page without flags, which is how the
// driver manager maps a data source name back.
std::wstring AnsiToWide(const AnsiText& text);

}  // namespace quastor::os
