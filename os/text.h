#pragma once

#include "secret.h"

#include <optional>
#include <string>
#include <string_view>

namespace quastor::os {

// Lower-cases a text of the ANSI code page (on Linux the process locale's character set) in
// place. A-Z become a-z in every
// locale, whatever it says about "I". In a single-byte character set nothing else changes; in
// a multibyte one every other character of more than one byte is lowered by the C library,
// unless it would become ASCII (bytes that form no valid character stay as they are).
void LowerCaseInPlace(std::string& text);

// Decides whether the ANSI code page counts as multibyte (a maximum character size of 2 or
// more: MB_CUR_MAX on Linux, GetCPInfo on Windows). Called once at start-up, after setlocale.
void DecideCodePage();
// The decision; made on first use when DecideCodePage was not called.
bool IsMultibyteCodePage();

// Wide characters in the ANSI code page (on Linux the process locale's character set), as the
// driver is to get them; nullopt when a character cannot be written there. Nothing is replaced:
// two different texts never give the same bytes. On Linux the plain C/POSIX locale counts as
// UTF-8, as Qt and Python take it.
std::optional<std::string> WideToLocale(std::wstring_view text);
// The same for a password: the bytes go straight into a Secret, and the scratch bytes of the
// conversion are erased.
std::optional<Secret> WideToLocaleSecret(std::wstring_view text);

// The typed text as the connect takes it (db/driver_connect.h), "connect text": on Linux the
// locale's character set, as WideToLocale (unixODBC takes the connect string so); on Windows
// UTF-8, which the connect turns into UTF-16 for SQLDriverConnectW. nullopt when it cannot be
// written so: on Windows only for a lone surrogate, never for a character the ANSI code page
// lacks.
std::optional<std::string> WideToConnectText(std::wstring_view text);
// The same for a password, into a Secret.
std::optional<Secret> WideToConnectSecret(std::wstring_view text);

// Wide characters (Unicode code points) as UTF-8; nullopt for a value that is no code point
// (a surrogate, or beyond U+10FFFF).
std::optional<std::string> WideToUtf8(std::wstring_view text);

// A path as the program holds it (the system's bytes on Linux, UTF-8 on Windows) as UTF-8 for
// the window, with the separator of the platform before `name` when one is given.
std::string PathForShowing(std::string_view folder, std::string_view name = {});

// Text in the ANSI code page (on Linux the process locale's character set), as drivers and the
// system give their messages, as UTF-8 for the window; bytes that form no character there show
// as U+FFFD. Only for showing: it can map two texts to one.
std::string LocaleToUtf8ForShowing(std::string_view text);

}  // namespace quastor::os
