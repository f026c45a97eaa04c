#pragma once

// The kinds of text that cross Quastor's boundaries, each a type of its own, so that one
// handed where another is meant does not compile. A text gets its type where it enters the
// program (the window, the driver, the file system) and is converted once, where it leaves,
// by one of the functions below; each says what it does with what it cannot convert.
//
// - Utf8Text: UTF-8, the window's and the messages' text.
// - AnsiText: the ANSI code page (Windows, GetACP) or the process locale's character set
//   (Linux), as the driver lists data source names and the report is written. On Linux the
//   plain C/POSIX locale counts as UTF-8, as Qt and Python take it.
// - ConnectText: the user name and password as the connect takes them: on Linux the same bytes
//   as AnsiText (unixODBC takes the connect string so); on Windows UTF-8, which the connect
//   turns into UTF-16 for SQLDriverConnectW.
// - NativePath: a path as the program holds it: on Linux the bytes the system takes; on
//   Windows UTF-8, turned into UTF-16 at the system's wide functions (encoded_text_win32.h).

#include "secret.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quastor::os {

// Bytes of one encoding. Made only explicitly, from bytes already in that encoding.
template <typename Encoding, typename Bytes = std::string>
class EncodedText {
 public:
  EncodedText() = default;
  explicit EncodedText(Bytes bytes) : bytes_(std::move(bytes)) {}

  const Bytes& bytes() const { return bytes_; }
  std::string_view view() const { return {bytes_.c_str(), bytes_.size()}; }
  bool empty() const { return bytes_.empty(); }

  friend bool operator==(const EncodedText& a, const EncodedText& b) {
    return a.view() == b.view();
  }

 private:
  Bytes bytes_;
};

struct Utf8Encoding;
struct AnsiEncoding;
struct ConnectEncoding;
struct NativePathEncoding;

using Utf8Text = EncodedText<Utf8Encoding>;
using AnsiText = EncodedText<AnsiEncoding>;
using ConnectText = EncodedText<ConnectEncoding>;
using NativePath = EncodedText<NativePathEncoding>;
// A password: erased whenever its bytes are let go of (secret.h).
using AnsiSecret = EncodedText<AnsiEncoding, Secret>;
using ConnectSecret = EncodedText<ConnectEncoding, Secret>;

// --- From the window's wide text (Qt: UTF-32; Windows: UTF-16), up to the caller's end ---

// Refuses: nullopt when a character has no equivalent in the ANSI code page (on Windows
// neither a best-fit nor a default character is taken), so two different texts never give the
// same bytes.
std::optional<AnsiText> WideToAnsi(std::wstring_view text);
// The same, the bytes straight into a Secret and the scratch bytes of the conversion erased.
std::optional<AnsiSecret> WideToAnsiSecret(std::wstring_view text);
// Refuses: on Linux as WideToAnsi; on Windows nullopt only for a lone surrogate, never for a
// character the ANSI code page lacks.
std::optional<ConnectText> WideToConnectText(std::wstring_view text);
std::optional<ConnectSecret> WideToConnectSecret(std::wstring_view text);
// Refuses: nullopt for a value that is no character (a lone surrogate, or beyond U+10FFFF);
// on Windows a surrogate pair is one character.
std::optional<Utf8Text> WideToUtf8(std::wstring_view text);

// --- Between the connect and the ANSI code page (identical bytes on Linux) ---

// Refuses: nullopt when a character has no equivalent in the ANSI code page, as WideToAnsi.
std::optional<AnsiText> ConnectTextToAnsi(const ConnectText& text);
// The same for a password; on Windows the UTF-16 scratch of the conversion is erased.
std::optional<AnsiSecret> ConnectSecretToAnsi(const ConnectSecret& text);
// Replaces: on Windows as AnsiToWide (encoded_text_win32.h) maps it, which is how the driver
// manager maps a data source name back.
ConnectText AnsiToConnectText(const AnsiText& text);

// --- To the window: for showing only, so these replace and may map two texts to one ---

// Replaces: bytes that form no character in the ANSI code page show as U+FFFD (Linux); Windows
// maps them as MultiByteToWideChar does without flags (its default character).
Utf8Text AnsiToUtf8ForShowing(const AnsiText& text);
// `folder`, and `name` after the platform's separator when one is given. Replaces: on Linux the
// path's bytes are taken as AnsiToUtf8ForShowing takes them; on Windows the path is UTF-8
// already and shows as it is.
Utf8Text PathForShowing(const NativePath& folder, std::string_view name = {});

// --- To a helper program's or the mail program's text, which must name the file exactly ---

// `folder` and `name` joined as PathForShowing joins them. Refuses: nullopt on Linux when the
// path's bytes are not UTF-8 (a mailto: link would name another file); on Windows the path is
// UTF-8 already.
std::optional<Utf8Text> PathAsUtf8Exact(const NativePath& folder, std::string_view name);

}  // namespace quastor::os
