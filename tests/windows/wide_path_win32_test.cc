// Paths between the program's UTF-8 and the UTF-16 of the W file functions, and the form that
// lifts the MAX_PATH limit from a long path.

#include "os/wide_path_win32.h"
#include "os/encoded_text_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace quastor::os {
namespace {

// Each row is used in both directions, so what one conversion writes the other must read back
// unchanged. In the second row the two bytes C3 BC become the single unit U+00FC and then two
// bytes again.
TEST(WidePath, Utf8AndUtf16BothWays) {
  const std::pair<std::string, std::wstring> rows[] = {
      {"", L""},
      {"C:\\users\\j\xC3\xBCrgen\\Desktop", L"C:\\users\\j\u00FCrgen\\Desktop"},
      {"C:\\users\\\xC5\x81ukasz\\Desktop", L"C:\\users\\\u0141ukasz\\Desktop"},
      {"C:\\\xD0\xA0\xD0\xB0\xD0\xB1\xD0\xBE\xD1\x87\xD0\xB8\xD0\xB9 "
       "\xD1\x81\xD1\x82\xD0\xBE\xD0\xBB",
       L"C:\\\u0420\u0430\u0431\u043E\u0447\u0438\u0439 \u0441\u0442\u043E\u043B"},
      {"D:\\\xF0\x9F\x93\x81", L"D:\\\xD83D\xDCC1"},  // beyond U+FFFF: a surrogate pair
  };
  for (const auto& [utf8, utf16] : rows) {
    // The conversions return optionals, so a refusal fails the comparison. The empty row therefore
    // demands an empty string as its result, not nullopt.
    EXPECT_EQ(NativePathToWide(NativePath(utf8)), utf16) << utf8;
    EXPECT_EQ(WideToNativePath(utf16), NativePath(utf8)) << utf8;
  }
}

TEST(WidePath, NothingIsReplacedOrBestFitted) {
  // Bytes of an ANSI code page are no UTF-8, and a lone surrogate is no character.
  for (const std::string bytes : {"C:\\j\xFCrgen", "\xC5", "\xED\xA0\x80"}) {
    // FC cannot begin a UTF-8 sequence, C5 announces a second byte that never comes, and ED A0 80
    // is U+D800 spelled in three bytes.
    EXPECT_EQ(NativePathToWide(NativePath(bytes)), std::nullopt) << bytes;
  }
  // First a high half with nothing after it, then a low half with no high half before it.
  EXPECT_EQ(WideToNativePath(L"C:\\\xD83D"), std::nullopt);
  EXPECT_EQ(WideToNativePath(L"\xDCC1x"), std::nullopt);
}

// Brings every typed text with a view() to plain bytes, so that one table can hold them all. A
// refusal stays nullopt, and the returned string is a copy that outlives the temporary passed in.
template <typename Typed>
std::optional<std::string> Bytes(const std::optional<Typed>& text) {
  if (!text) return std::nullopt;
  return std::string(text->view());
}

// Overload resolution prefers this non-template for a wide string, which has no view(). The result
// goes through WideToUtf8 and then the template, so nullopt can also mean that the wide text held
// a lone surrogate.
std::optional<std::string> Bytes(const std::optional<std::wstring>& wide) {
  if (!wide) return std::nullopt;
  return Bytes(WideToUtf8(*wide));
}

// Under code page 1252, as Wine's default: each conversion on the edge of its contract.
TEST(EncodedText, EachConversionReplacesOrRefusesAsItSays) {
  ASSERT_EQ(GetACP(), 1252u) << "the cases below are those of code page 1252";
  const std::wstring lone_surrogate(1, static_cast<wchar_t>(0xD800));
  // An expected nullopt means refused. Literals are split after \xFF because a hex escape swallows
  // following hex digits, and b is one. The last two rows call bytes() directly: those conversions
  // return no optional and so have no way to refuse.
  const struct {
    const char* what;
    std::optional<std::string> converted;
    std::optional<std::string> expected;
  } rows[] = {
      {"the window shows invalid UTF-8 as U+FFFD",
       Bytes(std::optional(Utf8ToWideForShowing(Utf8Text("a\xFF"
                                                         "b")))),
       "a\xEF\xBF\xBD"
       "b"},
      {"a mail program's field refuses it",
       Bytes(Utf8ToWideExact(Utf8Text("a\xFF"
                                      "b"))),
       std::nullopt},
      {"a surrogate pair is one character", Bytes(WideToUtf8(L"\xD83D\xDCC1")), "\xF0\x9F\x93\x81"},
      {"a lone surrogate is no UTF-8", Bytes(WideToUtf8(lone_surrogate)), std::nullopt},
      {"\u0141 is not in 1252: no ANSI text", Bytes(WideToAnsi(L"\u0141ukasz")), std::nullopt},
      {"but connect text", Bytes(WideToConnectText(L"\u0141ukasz")), "\xC5\x81ukasz"},
      {"the connect refuses a lone surrogate", Bytes(WideToConnectText(lone_surrogate)),
       std::nullopt},
      {"connect text in 1252", Bytes(ConnectTextToAnsi(ConnectText("p\xC3\xA4ss"))), "p\xE4ss"},
      {"connect text that 1252 lacks", Bytes(ConnectTextToAnsi(ConnectText("\xC5\x81"))),
       std::nullopt},
      {"a password that 1252 lacks", Bytes(ConnectSecretToAnsi(ConnectSecret(Secret("\xC5\x81")))),
       std::nullopt},
      {"a data source name for the connect", AnsiToConnectText(AnsiText("m\xFCller")).bytes(),
       "m\xC3\xBCller"},
      {"a driver's message for the window", AnsiToUtf8ForShowing(AnsiText("\x80 5")).bytes(),
       "\xE2\x82\xAC 5"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.converted, row.expected) << row.what;
  // E4 announces a sequence of three bytes, but the s after it is no continuation byte.
  EXPECT_EQ(ConnectSecretToWide(ConnectSecret(Secret("p\xE4ss"))), std::nullopt)
      << "bytes of 1252 are no connect text";
  const std::optional<WideSecret> wide = ConnectSecretToWide(ConnectSecret(Secret("h\xC3\xA4")));
  // Must stop the test on a refusal, since the next line dereferences the optional.
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->view(), L"h\u00E4");
}

TEST(WidePath, LongPathFormOfShortAndLongPlainAndUncPaths) {
  // A folder name that makes a path long, and the one that stands for it in the result.
  const std::wstring deep(250, L'x');
  struct Row {
    const char* what;
    std::wstring path;
    std::wstring expected;
  };
  const Row rows[] = {
      {"short plain", L"C:\\users\\\u0141ukasz\\Desktop\\BRMSKonf.dat",
       L"C:\\users\\\u0141ukasz\\Desktop\\BRMSKonf.dat"},
      {"short UNC", L"\\\\server\\share\\Desktop\\BRMSKonf.dat",
       L"\\\\server\\share\\Desktop\\BRMSKonf.dat"},
      {"long plain", L"C:\\users\\" + deep + L"\\BRMSKonf.dat",
       L"\\\\?\\C:\\users\\" + deep + L"\\BRMSKonf.dat"},
      {"long UNC", L"\\\\server\\share\\" + deep + L"\\BRMSKonf.dat",
       L"\\\\?\\UNC\\server\\share\\" + deep + L"\\BRMSKonf.dat"},
      // Windows does not tidy a prefixed path: this does.
      {"long with slashes, doubled separators and dots", L"c:/users//./" + deep + L"\\a\\..\\b",
       L"\\\\?\\c:\\users\\" + deep + L"\\b"},
      {"long UNC whose \"..\" would go above the share", L"//server/share/../../" + deep,
       L"\\\\?\\UNC\\server\\share\\" + deep},
      {"long plain whose \"..\" would go above the drive", L"C:\\" + deep + L"\\..\\..\\..",
       L"\\\\?\\C:\\"},
      // Already in a form without the limit, or not absolute: Windows completes those.
      {"long, already prefixed", L"\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + deep},
      {"long UNC, already prefixed", L"\\\\?\\UNC\\server\\share\\" + deep,
       L"\\\\?\\UNC\\server\\share\\" + deep},
      {"long device path", L"\\\\.\\C:\\" + deep, L"\\\\.\\C:\\" + deep},
      {"long relative", deep + L"\\BRMSKonf.dat", deep + L"\\BRMSKonf.dat"},
      {"long relative to a drive's current folder", L"C:" + deep, L"C:" + deep},
      {"long from the current drive's root", L"\\" + deep, L"\\" + deep},
  };
  for (const Row& row : rows) EXPECT_EQ(LongPathForm(row.path), row.expected) << row.what;
}

TEST(WidePath, ThePrefixBeginsWhereAFolderLeavesNoRoomForAFileName) {
  // One length on each side of the edge: the first must stay bare, and the constant itself is the
  // first length that gets the prefix.
  for (const std::size_t length : {kLongPathFrom - 1, kLongPathFrom}) {
    // The drive part takes 3 units, so the whole path has exactly the wanted length.
    const std::wstring path = L"C:\\" + std::wstring(length - 3, L'd');
    const bool prefixed = LongPathForm(path).starts_with(L"\\\\?\\");
    EXPECT_EQ(prefixed, length >= kLongPathFrom) << length;
  }
}

}  // namespace
}  // namespace quastor::os
