#pragma once

#include <string>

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

}  // namespace quastor::os
