#pragma once

// The system's ANSI code page, one implementation per platform (code_page_posix.cc: the
// process locale's character set; code_page_win32.cc: GetACP).

#include <string>

namespace quastor::os {

// The system's own answer: a maximum character size of 2 or more. A failed query is
// single-byte.
bool SystemCodePageIsMultibyte();

// Lower-cases a text of a multibyte code page in place: one-byte characters by the ASCII rule
// (A-Z only), every longer character by the system's lower-casing unless it would become
// ASCII; bytes that form no valid character stay as they are.
void LowerCaseMultibyte(std::string& text);

inline char LowerAsciiLetter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace quastor::os
