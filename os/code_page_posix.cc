// The process locale's character set, chosen by setlocale(LC_ALL, "") at start-up.
#include "code_page.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace quastor::os {
namespace {

// A character that is not plain ASCII is lowered by the C library, unless that would turn it
// into an ASCII letter (the capital I with a dot, the Kelvin sign): the candidate names are ASCII,
// and a name that only looks like one after lowering is not a name the driver manager knows.
wchar_t LowerNonAscii(wchar_t wc) {
  const auto lowered = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc)));
  return lowered < 0x80 ? wc : lowered;
}

}  // namespace

void LowerCaseMultibyte(std::string& text) {
  std::string lowered;
  lowered.reserve(text.size());
  std::mbstate_t in_state{};
  std::size_t i = 0;
  while (i < text.size()) {
    wchar_t wc = 0;
    const std::size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &in_state);
    if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
      // NUL, an invalid or a cut-off sequence: keep the byte and resynchronise.
      lowered.push_back(text[i]);
      in_state = std::mbstate_t{};
      ++i;
      continue;
    }
    if (n == 1) {
      // One-byte characters follow the ASCII rule in every locale: a Turkish locale would
      // lower "I" to a dotless i, and no candidate name would match any more.
      lowered.push_back(LowerAsciiLetter(text[i]));
      ++i;
      continue;
    }
    char out[MB_LEN_MAX];
    std::mbstate_t out_state{};
    const std::size_t m = std::wcrtomb(out, LowerNonAscii(wc), &out_state);
    if (m == static_cast<std::size_t>(-1)) {
      lowered.append(text, i, n);
    } else {
      lowered.append(out, m);
    }
    i += n;
  }
  text = std::move(lowered);
}

bool SystemCodePageIsMultibyte() { return MB_CUR_MAX >= 2; }

}  // namespace quastor::os
