// Finding the data source through the driver manager and the odbc.ini files, the desktop
// folder, and the code-page rule of lower-casing. Runs against unixODBC with a private
// configuration; no driver is needed, because nothing here connects.
#include "db/desktop_folder.h"
#include "db/locator.h"
#include "db/registry_key.h"
#include "db/text.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <optional>

namespace quastor::db {
namespace {

using test::DsnSection;
using test::OdbcSandbox;

std::vector<DsnSection> Sections(const std::vector<std::string>& names) {
  std::vector<DsnSection> sections;
  for (const std::string& name : names) sections.push_back({name, {{"Driver", "Nowhere"}}});
  return sections;
}

// What FindDatabase decides: the driver manager's list first, the odbc.ini files after.
std::string Locate(WODBCTransaction& transaction) {
  std::string name = FindDataSourceInDriverManager(transaction);
  if (!MatchesCandidate(name)) name = FindDataSourceInRegistry();
  return MatchesCandidate(name) ? name : "";
}

struct ListingCase {
  const char* description;
  std::vector<std::string> user_sections;
  std::string expected;  // empty: not found
};

class DriverManagerListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(DriverManagerListing, FirstMatchingNameWins) {
  const ListingCase& c = GetParam();
  OdbcSandbox& sandbox = OdbcSandbox::Instance();
  ASSERT_TRUE(sandbox.WriteSystemIni({}));
  ASSERT_TRUE(sandbox.WriteUserIni(Sections(c.user_sections)));
  WODBCTransaction transaction;
  ASSERT_TRUE(transaction.SetUpODBC());
  EXPECT_EQ(Locate(transaction), c.expected) << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Names, DriverManagerListing,
    ::testing::Values(
        ListingCase{"mixed case", {"Andere", "BrimselN"}, "brimseln"},
        ListingCase{"all capitals", {"BRIMSEL.DB"}, "brimsel.db"},
        ListingCase{"near misses only", {"Brimsel", "brimseln2", "brimsel.db2", "brimsel db"}, ""},
        ListingCase{"first listed wins", {"BrimselN", "brimsel.db"}, "brimseln"},
        ListingCase{"first listed wins, reversed", {"brimsel.db", "BrimselN"}, "brimsel.db"},
        ListingCase{"the sentinel is no data source", {"nixofund"}, ""},
        ListingCase{"empty list", {}, ""}));

TEST(DriverManagerListing, UserDataSourcesComeBeforeSystemOnes) {
  OdbcSandbox& sandbox = OdbcSandbox::Instance();
  ASSERT_TRUE(sandbox.WriteSystemIni(Sections({"brimsel.db"})));
  ASSERT_TRUE(sandbox.WriteUserIni(Sections({"BrimselN"})));
  WODBCTransaction transaction;
  ASSERT_TRUE(transaction.SetUpODBC());
  EXPECT_EQ(FindDataSourceInDriverManager(transaction), "brimseln");
}

struct RegistryCase {
  const char* description;
  std::optional<std::vector<std::string>> system_sections;  // nullopt: no file
  std::optional<std::vector<std::string>> user_sections;
  std::string expected;
};

void PlaceIni(const std::string& path, const std::optional<std::vector<std::string>>& names,
              bool (OdbcSandbox::*write)(const std::vector<DsnSection>&)) {
  if (names) {
    ASSERT_TRUE((OdbcSandbox::Instance().*write)(Sections(*names)));
  } else {
    std::filesystem::remove(path);
  }
}

class OdbcIniSearch : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(OdbcIniSearch, SystemFileBeforeUserFileFirstSectionFirst) {
  const RegistryCase& c = GetParam();
  OdbcSandbox& sandbox = OdbcSandbox::Instance();
  PlaceIni(sandbox.system_ini_path(), c.system_sections, &OdbcSandbox::WriteSystemIni);
  PlaceIni(sandbox.user_ini_path(), c.user_sections, &OdbcSandbox::WriteUserIni);
  EXPECT_EQ(FindDataSourceInRegistry(), c.expected) << c.description;
}

using Names = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(
    Sections, OdbcIniSearch,
    ::testing::Values(
        RegistryCase{"only the user's file", std::nullopt, Names{"ODBC", "BrimselN"}, "brimseln"},
        RegistryCase{"no system file", std::nullopt, Names{"brimsel.db"}, "brimsel.db"},
        RegistryCase{"system wins", Names{"x", "brimseln"}, Names{"brimsel.db"}, "brimseln"},
        RegistryCase{"lowest section first", Names{"Brimsel.DB", "brimseln"}, Names{},
                     "brimsel.db"},
        RegistryCase{"sections that are no data source count by name only",
                     Names{"ODBC Data Sources", "ODBC"}, Names{"Default"}, "nixofund"},
        RegistryCase{"no files at all", std::nullopt, std::nullopt, "nixofund"}));

TEST(OdbcIniSections, NamesInFileOrder) {
  const std::string text =
      "; comment [NotASection]\n[First]\nDriver=x\n  [Second Name]  \n[Unclosed\n"
      "key=[value]\n[]\n[ Third\t]\r\n";
  EXPECT_EQ(OdbcIniSectionNames(text),
            (std::vector<std::string>{"First", "Second Name", "", "Third"}));
}

TEST(OdbcIniSections, NameLongerThanTheSubkeyBufferEndsTheEnumeration) {
  OdbcSandbox& sandbox = OdbcSandbox::Instance();
  ASSERT_TRUE(sandbox.WriteSystemIni(Sections({std::string(261, 'a'), "brimseln"})));
  WRegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::kLocalMachine));
  std::string name = "left over";
  EXPECT_FALSE(key.EnumerateSubKey(0, name));
  EXPECT_EQ(name, "");
}

// Without a driver manager the odbc.ini files alone decide.
TEST(MissingDriverManager, TheOdbcIniFilesDecide) {
  OdbcSandbox& sandbox = OdbcSandbox::Instance();
  ASSERT_TRUE(sandbox.WriteSystemIni({}));
  ASSERT_TRUE(sandbox.WriteUserIni(Sections({"BrimselN"})));
  const std::string real_name = DriverManagerLibraryName();
  SetDriverManagerLibraryName("libquastor-no-such-driver-manager.so.2");
  WODBCTransaction transaction;
  EXPECT_FALSE(transaction.SetUpODBC());
  std::string name = "unchanged";
  std::string description;
  EXPECT_FALSE(transaction.DataSources(name, description, true));
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(Locate(transaction), "brimseln");
  SetDriverManagerLibraryName(real_name);
}

class DesktopFolder : public ::testing::Test {
 protected:
  test::TempDir home_;
  test::ScopedEnv home_env_{"HOME", home_.path()};
  test::ScopedEnv config_env_{"XDG_CONFIG_HOME", home_.path() + "/.config"};

  void WriteUserDirs(const std::string& line) {
    std::filesystem::create_directories(home_.path() + "/.config");
    ASSERT_TRUE(test::WriteFile(home_.path() + "/.config/user-dirs.dirs", line + "\n"));
  }
  std::optional<std::string> Lookup() {
    char buffer[kMaxPath];
    if (!GetDesktopFolder(buffer)) return std::nullopt;
    return std::string(buffer);
  }
};

TEST_F(DesktopFolder, GermanFolderFromUserDirs) {
  WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"");
  std::filesystem::create_directories(home_.path() + "/Schreibtisch");
  EXPECT_EQ(Lookup(), home_.path() + "/Schreibtisch");
}

TEST_F(DesktopFolder, DesktopInHomeWithoutUserDirs) {
  std::filesystem::create_directories(home_.path() + "/Desktop");
  EXPECT_EQ(Lookup(), home_.path() + "/Desktop");
}

TEST_F(DesktopFolder, MissingFolderIsNotFound) {
  WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"");
  EXPECT_EQ(Lookup(), std::nullopt);
}

TEST_F(DesktopFolder, AFileInPlaceOfTheFolderIsNotFound) {
  ASSERT_TRUE(test::WriteFile(home_.path() + "/Desktop", "not a folder"));
  EXPECT_EQ(Lookup(), std::nullopt);
}

TEST_F(DesktopFolder, PathMustFitTheBufferWithItsNul) {
  // home + "/" + name = 259 bytes fits exactly; one more does not.
  const std::size_t room = kMaxPath - 1 - home_.path().size() - 1;
  for (std::size_t length : {room, room + 1}) {
    const std::string name(length, 'd');
    std::filesystem::create_directories(home_.path() + "/" + name);
    WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/" + name + "\"");
    EXPECT_EQ(Lookup().has_value(), length == room) << length;
  }
}

struct LowerCaseCase {
  const char* locale;
  std::string input;
  std::string expected;
};

class LowerCasing : public ::testing::TestWithParam<LowerCaseCase> {};

TEST_P(LowerCasing, FollowsTheCodePage) {
  const LowerCaseCase& c = GetParam();
  const std::string old_locale = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr) << c.locale;
  DecideCodePage();
  std::string text = c.input;
  LowerCaseInPlace(text);
  std::setlocale(LC_ALL, old_locale.c_str());
  DecideCodePage();
  EXPECT_EQ(text, c.expected) << c.locale << " " << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, LowerCasing,
    ::testing::Values(
        // Single-byte: only A-Z change; the Latin-1 byte of Ä stays.
        LowerCaseCase{"C", "BrimselN.DB \xC4Z", "brimseln.db \xC4z"},
        // Multibyte: each character by the C library; an invalid byte stays.
        LowerCaseCase{"C.UTF-8", "BRIMSEL \xC3\x84\xC3\x96 \xFF", "brimsel \xC3\xA4\xC3\xB6 \xFF"}));

// What the user typed reaches the driver in the locale's character set, never replaced. The C
// library's plain C locale counts as UTF-8.
struct TypedTextCase {
  const char* locale;
  std::wstring input;
  std::optional<std::string> expected;
};

class TypedText : public ::testing::TestWithParam<TypedTextCase> {};

TEST_P(TypedText, ConvertedToTheLocalesCharacterSet) {
  const TypedTextCase& c = GetParam();
  const std::string old_locale = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr) << c.locale;
  const std::optional<std::string> converted = WideToLocale(c.input);
  std::setlocale(LC_ALL, old_locale.c_str());
  EXPECT_EQ(converted, c.expected) << c.locale;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TypedText,
    ::testing::Values(
        TypedTextCase{"C.UTF-8", L"Passw\u00F6rt;{x}", "Passw\xC3\xB6rt;{x}"},
        // "pässwort" and "p€sswort" were both "p?sswort" once.
        TypedTextCase{"C", L"p\u00E4sswort", "p\xC3\xA4sswort"},
        TypedTextCase{"C", L"p\u20ACsswort", "p\xE2\x82\xACsswort"},
        TypedTextCase{"POSIX", L"m\u00FCller \U0001F600", "m\xC3\xBCller \xF0\x9F\x98\x80"},
        TypedTextCase{"C", L"plain ASCII", "plain ASCII"},
        // No code point: nothing to send.
        TypedTextCase{"C", std::wstring(1, static_cast<wchar_t>(0xD800)), std::nullopt},
        TypedTextCase{"C.UTF-8", std::wstring(1, static_cast<wchar_t>(0xDFFF)), std::nullopt},
        TypedTextCase{"C", std::wstring(1, static_cast<wchar_t>(0x110000)), std::nullopt}));

}  // namespace
}  // namespace quastor::db
