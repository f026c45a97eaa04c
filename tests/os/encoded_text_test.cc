// Each conversion of os/encoded_text.h on the edge of its contract: what it replaces, what it
// refuses, in the plain C locale (taken as UTF-8), in a UTF-8 and in a Latin-1 locale.
#include "os/encoded_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <optional>
#include <string>

namespace quastor::os {
namespace {

// Brings results of different text kinds to one type, so that a single table can compare them. A
// refusal stays nullopt and thus differs from a conversion that succeeded with empty text.
template <typename Typed>
std::optional<std::string> Bytes(const std::optional<Typed>& text) {
  if (!text) return std::nullopt;
  // Copied into a string of its own: the callers pass a temporary, and a view into it would dangle
  // once the lambda returns.
  return std::string(text->view());
}

struct ContractCase {
  const char* locale;
  const char* what;
  // Held as a function, not as a result, because the conversion depends on the locale: it must run
  // after the loop has set `locale`, not while the table is being built.
  std::function<std::optional<std::string>()> convert;
  // nullopt stands for a refusal. The conversions for showing return plain bytes, so their cases
  // always expect a string.
  std::optional<std::string> expected;
};

TEST(EncodedText, EachConversionReplacesOrRefusesAsItSays) {
  // U+FFFD in UTF-8. In "p\xE4ss" the E4 would open a three-byte sequence, but 's' cannot continue
  // it: that one byte is replaced and "ss" stays.
  const std::string replacement = "\xEF\xBF\xBD";
  const ContractCase cases[] = {
      {"C.UTF-8", "a byte that is no character shows as U+FFFD",
       [] { return AnsiToUtf8ForShowing(AnsiText("p\xE4ss")).bytes(); }, "p" + replacement + "ss"},
      {"C", "the plain C locale shows valid UTF-8 and replaces the rest",
       [] { return AnsiToUtf8ForShowing(AnsiText("\xC3\xA4\xFF")).bytes(); },
       "\xC3\xA4" + replacement},
      {"C.UTF-8", "a path's name that is no character shows as U+FFFD, the file after a slash",
       [] { return PathForShowing(NativePath("/home/\xFF"), "BRMSKonf.dat").bytes(); },
       "/home/" + replacement + "/BRMSKonf.dat"},
      {"C", "a character beyond the BMP becomes four bytes",
       [] { return Bytes(WideToUtf8(L"\U0001F600")); }, "\xF0\x9F\x98\x80"},
      {"C", "a lone surrogate is refused, not replaced",
       [] { return Bytes(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xDC00)))); },
       std::nullopt},
      {"C", "a value beyond U+10FFFF is refused",
       [] { return Bytes(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000)))); },
       std::nullopt},
      {"de_DE.ISO-8859-1", "a character the locale's set lacks is refused",
       [] { return Bytes(WideToAnsi(L"5 \u20AC")); }, std::nullopt},
      {"de_DE.ISO-8859-1", "the locale's bytes show as their characters",
       [] { return PathForShowing(NativePath("/home/m\xFCller")).bytes(); }, "/home/m\xC3\xBCller"},
      {"C.UTF-8", "the connect refuses a lone surrogate",
       [] { return Bytes(WideToConnectText(std::wstring(1, static_cast<wchar_t>(0xD800)))); },
       std::nullopt},
      {"C.UTF-8", "connect text is the locale's bytes, unchanged",
       [] { return Bytes(ConnectTextToAnsi(ConnectText("p\xC3\xA4ss\xFF"))); }, "p\xC3\xA4ss\xFF"},
      {"de_DE.ISO-8859-1", "a path for the mail program is refused when it is not UTF-8",
       [] { return Bytes(PathAsUtf8Exact(NativePath("/home/j\xFCrgen"), "BRMSKonf.dat")); },
       std::nullopt},
      {"de_DE.ISO-8859-1",
       "a UTF-8 path for the mail program is taken as it is, whatever the locale",
       [] { return Bytes(PathAsUtf8Exact(NativePath("/home/j\xC3\xBCrgen/"), "BRMSKonf.dat")); },
       "/home/j\xC3\xBCrgen/BRMSKonf.dat"},
      {"C.UTF-8", "a password is the locale's bytes, unchanged",
       [] { return Bytes(ConnectSecretToAnsi(ConnectSecret(Secret("h\xC3\xA4")))); }, "h\xC3\xA4"},
  };
  for (const ContractCase& c : cases) {
    // setlocale returns null for a locale that is not installed, and the ASSERT then ends the
    // test: the machine needs de_DE.ISO-8859-1 as well as C.UTF-8.
    ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr) << c.locale;
    EXPECT_EQ(c.convert(), c.expected) << c.what;
  }
  // The locale belongs to the whole process; the last case would otherwise leave C.UTF-8 to the
  // tests that run after this one.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace quastor::os
