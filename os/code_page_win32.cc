// The system's ANSI code page (GetACP).
#include "code_page.h"
#include "encoded_text.h"

#include <windows.h>

#include <optional>

namespace quastor::os {
namespace {

// The length of the character that starts at `lead` in the ANSI code page.
std::size_t CharacterLength(UINT code_page, unsigned char lead) {
  if (code_page == CP_UTF8) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
  }
  return IsDBCSLeadByteEx(code_page, lead) ? 2 : 1;
}

// One character of more than one byte, lowered by the system, unless that would make it ASCII
// (the candidate names are ASCII); nullopt when it is no valid character.
std::optional<std::string> LowerCharacter(UINT code_page, std::string_view character) {
  wchar_t wide[2];
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, character.data(),
                                    static_cast<int>(character.size()), wide, 2);
  if (n <= 0) return std::nullopt;
  wchar_t lowered[2] = {wide[0], n > 1 ? wide[1] : L'\0'};
  CharLowerBuffW(lowered, static_cast<DWORD>(n));
  if (n == 1 && lowered[0] < 0x80) return std::string(character);
  const std::optional<AnsiText> ansi =
      WideToAnsi(std::wstring_view(lowered, static_cast<std::size_t>(n)));
  if (!ansi) return std::nullopt;
  return ansi->bytes();
}

}  // namespace

bool SystemCodePageIsMultibyte() {
  CPINFO info{};
  return GetCPInfo(GetACP(), &info) && info.MaxCharSize >= 2;
}

void LowerCaseMultibyte(std::string& text) {
  const UINT code_page = GetACP();
  std::string lowered;
  lowered.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = CharacterLength(code_page, static_cast<unsigned char>(text[i]));
    if (n == 1 || i + n > text.size()) {
      // One-byte characters follow the ASCII rule; a cut-off character keeps its bytes.
      lowered.push_back(LowerAsciiLetter(text[i]));
      ++i;
      continue;
    }
    const std::optional<std::string> lower =
        LowerCharacter(code_page, std::string_view(text.data() + i, n));
    if (!lower) {
      // An invalid sequence: keep its first byte and resynchronise.
      lowered.push_back(text[i]);
      ++i;
      continue;
    }
    lowered.append(*lower);
    i += n;
  }
  text = std::move(lowered);
}

}  // namespace quastor::os
