#pragma once

#include <string>
#include <string_view>

namespace quastor::db {

// Lower-cases a text of the process locale's character set in place. A-Z become a-z in every
// locale, whatever it says about "I". In a single-byte character set nothing else changes; in
// a multibyte one every other character of more than one byte is lowered by the C library,
// unless it would become ASCII (bytes that form no valid character stay as they are).
void LowerCaseInPlace(std::string& text);

// Decides whether the process locale's character set counts as multibyte (MB_CUR_MAX >= 2).
// Called once at start-up, after setlocale.
void DecideCodePage();
// The decision; made on first use when DecideCodePage was not called.
bool IsMultibyteCodePage();

// Wide characters in the process locale's character set; a character the locale cannot
// represent becomes '?'.
std::string WideToLocale(std::wstring_view text);

}  // namespace quastor::db
