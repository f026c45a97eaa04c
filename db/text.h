#pragma once

#include <string>

namespace quastor::db {

// Lower-cases a text of the process locale's character set in place. In a single-byte
// character set only A-Z change; in a multibyte one each character is lowered by the C
// library (bytes that form no valid character stay as they are).
void LowerCaseInPlace(std::string& text);

// Whether the process locale's character set counts as multibyte (MB_CUR_MAX >= 2). Decided
// on the first call; call it once after setlocale at start-up.
bool IsMultibyteCodePage();

}  // namespace quastor::db
