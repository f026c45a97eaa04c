// Paths between the program's UTF-8 and the UTF-16 of the W file functions, and the form that
// lifts the MAX_PATH limit from a long path.

#include "os/wide_path_win32.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quastor::os {
namespace {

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
    EXPECT_EQ(Utf8ToWide(utf8), utf16) << utf8;
    EXPECT_EQ(WideToUtf8Path(utf16), utf8) << utf8;
  }
}

TEST(WidePath, NothingIsReplacedOrBestFitted) {
  // Bytes of an ANSI code page are no UTF-8, and a lone surrogate is no character.
  for (const std::string bytes : {"C:\\j\xFCrgen", "\xC5", "\xED\xA0\x80"}) {
    EXPECT_EQ(Utf8ToWide(bytes), std::nullopt) << bytes;
  }
  EXPECT_EQ(WideToUtf8Path(L"C:\\\xD83D"), std::nullopt);
  EXPECT_EQ(WideToUtf8Path(L"\xDCC1x"), std::nullopt);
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
  for (const std::size_t length : {kLongPathFrom - 1, kLongPathFrom}) {
    const std::wstring path = L"C:\\" + std::wstring(length - 3, L'd');
    const bool prefixed = LongPathForm(path).starts_with(L"\\\\?\\");
    EXPECT_EQ(prefixed, length >= kLongPathFrom) << length;
  }
}

}  // namespace
}  // namespace quastor::os
