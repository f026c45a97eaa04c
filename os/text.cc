/*
 * Lower-cases text through an ASCII or a multibyte routine, chosen by a code page decision that is
 * cached for the whole process.
 */
#include "text.h"

#include "code_page.h"

namespace quastor::os {
namespace {

int code_page_is_multibyte = -1;  // -1: not decided yet

void LowerCaseAscii(std::string& text) {
  for (char& c : text) c = LowerAsciiLetter(c);
}

}  // namespace

void DecideCodePage() { code_page_is_multibyte = SystemCodePageIsMultibyte() ? 1 : 0; }

bool IsMultibyteCodePage() {
  // A cached 0 or 1 is kept here, even if the locale changes later.
  if (code_page_is_multibyte < 0) DecideCodePage();
  return code_page_is_multibyte == 1;
}

void LowerCaseInPlace(std::string& text) {
  if (IsMultibyteCodePage()) {
    LowerCaseMultibyte(text);
  } else {
    LowerCaseAscii(text);
  }
}

}  // namespace quastor::os
