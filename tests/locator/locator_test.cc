// Finding the data source through the driver manager and the odbc.ini files, the desktop
// folder, and the code-page rule of lower-casing. Runs against unixODBC with a private
// configuration; no driver is needed, because nothing here connects.
#include "db/locator.h"
#include "db/data_source_list.h"
#include "db/registry_key_posix.h"
#include "db/transaction.h"
#include "os/desktop_folder.h"
#include "os/encoded_text.h"
#include "os/text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <odbcinst.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>

namespace quastor::db {
namespace {

using test::DsnSection;
using test::OdbcSandbox;
using test::ScopedLocale;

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

// What unixODBC itself lists from `text` as the user's odbc.ini and `system_text` as the
// system's, read by list_data_sources in a process of its own; nullopt when that process failed.
std::optional<std::vector<std::string>> DriverManagerListOf(const std::string& text,
                                                            const std::string& system_text = "") {
  test::TempDir dir;
  const std::string ini = dir.File("odbc.ini");
  const std::string system_dir = dir.path() + "/system";
  std::filesystem::create_directories(system_dir);
  if (!test::WriteFile(ini, text) || !test::WriteFile(system_dir + "/odbc.ini", system_text) ||
      !test::WriteFile(system_dir + "/odbcinst.ini", "")) {
    return std::nullopt;
  }
  test::ScopedEnv user_env("ODBCINI", ini);
  test::ScopedEnv system_env("ODBCSYSINI", system_dir);
  FILE* pipe = popen(QUASTOR_LIST_DATA_SOURCES, "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  std::vector<std::string> names;
  for (std::size_t start = 0, end; (end = output.find('\0', start)) != std::string::npos;
       start = end + 1) {
    names.push_back(output.substr(start, end - start));
  }
  return names;
}

struct OddFile {
  const char* description;
  std::string text;
  friend std::ostream& operator<<(std::ostream& out, const OddFile& c) {
    return out << c.description;
  }
};

// The odbc.ini reader stands in for the driver manager's list: for every file, odd ones
// above all, it must list exactly the names that unixODBC lists from it.
class OdbcIniAsTheDriverManagerReadsIt : public ::testing::TestWithParam<OddFile> {};

TEST_P(OdbcIniAsTheDriverManagerReadsIt, SameNamesInTheSameOrder) {
  const OddFile& c = GetParam();
  const auto listed = DriverManagerListOf(c.text);
  ASSERT_TRUE(listed.has_value()) << "list_data_sources failed";
  EXPECT_EQ(OdbcIniSectionNames(c.text), *listed) << c.description;
}

const std::string kLongLine(997, 'v');  // with "k=": 999 bytes, one whole piece of the reader

INSTANTIATE_TEST_SUITE_P(
    Files, OdbcIniAsTheDriverManagerReadsIt,
    ::testing::Values(
        OddFile{"plain", "[A]\nDriver=x\n[B]\n"},
        OddFile{"blanks around names", "[ A\t]\n  [\tB ]  \n[C\r]\r\n"},
        OddFile{"blank and comment lines before the first section",
                "\n  \n\t\n; c [X]\n  # c\n[A]\n;[Y]\n  #[Z]\n[B]\n"},
        OddFile{"first section indented: nothing at all", "  [A]\n[B]\n"},
        OddFile{"first section after a tab: nothing at all", "\t[A]\n"},
        OddFile{"key=value before the first section: nothing at all", "k=v\n[A]\n[B]\n"},
        OddFile{"any other line before the first section: nothing at all", "x\n[A]\n"},
        OddFile{"byte order mark: nothing at all", "\xEF\xBB\xBF[A]\n"},
        OddFile{"later sections may be indented", "[A]\n  [B]\n\t[C]\n\v[D]\n"},
        OddFile{"lines after the first section that open no section", "[A]\nx [B]\n]\nk=[C]\n"},
        OddFile{"unclosed brackets name a section", "[A\n  [ B\n[C"},
        OddFile{"the first ']' closes the name", "[A]x]\n[ [B] ]\n[[C]]\n"},
        OddFile{"an empty name ends the list", "[A]\n[B]\n[]\n[C]\n"},
        OddFile{"a blank name ends the list", "[A]\n[ \t]\n[B]\n"},
        OddFile{"an empty first name: nothing at all", "[\n[B]\n"},
        OddFile{"the driver manager's own list section is skipped",
                "[ODBC Data Sources]\n[A]\n[odbc data sources]\n[ODBC]\n[Default]\n"},
        OddFile{"duplicates are listed twice", "[A]\n[a]\n[A]\n"},
        OddFile{"no line feed at the end", "[A]\n[B]"},
        OddFile{"a NUL ends the line", std::string("[A]\n[B\0C]\n[D]\x00x\n[E]\n", 21)},
        OddFile{"a NUL opening the name ends the list", std::string("[A]\n[\0B]\n[C]\n", 13)},
        OddFile{"a long name is cut", "[" + std::string(1200, 'n') + "]\n[B]\n"},
        OddFile{"a long line goes on as a line of its own",
                "[A]\nk=" + kLongLine + "[B]\nk=" + kLongLine + "v[C]\n"},
        OddFile{"a long comment before the first section", ";" + kLongLine + "vv\n[A]\n"},
        OddFile{"empty file", ""}));

// Section lines: "[name]\nDriver=Nowhere\n" for each name.
std::string IniText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += "[" + name + "]\nDriver=Nowhere\n";
  return text;
}

// `count` names of `length` bytes each ("d0000..."), none of them a candidate.
std::vector<std::string> FillerNames(std::size_t count, std::size_t length) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    names.push_back("d" + std::string(length - 1 - number.size(), '0') + number);
  }
  return names;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct ConfigurationCase {
  const char* description;
  std::string system_text;
  std::string user_text;
  friend std::ostream& operator<<(std::ostream& out, const ConfigurationCase& c) {
    return out << c.description;
  }
};

// The whole list in one call must be the driver manager's own list, name for name: the same
// order, the same names left out. unixODBC lists no more than 4 KB of names (with their NULs).
class ListAtOnce : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(ListAtOnce, IsTheDriverManagersList) {
  const ConfigurationCase& c = GetParam();
  const auto listed = DriverManagerListOf(c.user_text, c.system_text);
  ASSERT_TRUE(listed.has_value()) << "list_data_sources failed";
  OdbcSandbox& sandbox = OdbcSandbox::Instance();
  ASSERT_TRUE(test::WriteFile(sandbox.system_ini_path(), c.system_text));
  ASSERT_TRUE(test::WriteFile(sandbox.user_ini_path(), c.user_text));
  EXPECT_EQ(ListDataSourcesAtOnce(), listed) << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ListAtOnce,
    ::testing::Values(
        ConfigurationCase{"nothing at all", "", ""},
        ConfigurationCase{"user's names first, a name in both once", IniText({"S1", "Both", "S2"}),
                          IniText({"U1", "Both", "U2"})},
        ConfigurationCase{"a name twice in one file", IniText({"S", "S"}), IniText({"U", "U"})},
        ConfigurationCase{"odd user file lists nothing, the system's still count", "[S]\n",
                          "  [U]\n[V]\n"},
        ConfigurationCase{"the list section is left out", "[ODBC Data Sources]\n[S]\n", "[U]\n"},
        // 256 names of 15 bytes and their NULs fill 4,096 bytes: all are listed, nothing after.
        ConfigurationCase{"exactly 4 KB of names", IniText({"brimsel.db"}),
                          IniText(Concat(FillerNames(256, 15), {"BrimselN"}))},
        ConfigurationCase{"the last name that still fits", "",
                          IniText(Concat(FillerNames(255, 15), {"BrimselN", "x"}))},
        ConfigurationCase{"past 4 KB the system's names vanish too", IniText({"brimsel.db"}),
                          IniText(Concat(FillerNames(299, 17), {"BrimselN"}))},
        ConfigurationCase{"a name longer than the enumeration's buffer", "",
                          IniText({std::string(300, 'n'), "BrimselN"})}));

// Switches the installer library for the tests that take the walk.
class ScopedInstallerLibrary {
 public:
  explicit ScopedInstallerLibrary(std::string name) : old_(InstallerLibraryName()) {
    SetInstallerLibraryName(std::move(name));
  }
  ~ScopedInstallerLibrary() { SetInstallerLibraryName(old_); }
  ScopedInstallerLibrary(const ScopedInstallerLibrary&) = delete;
  ScopedInstallerLibrary& operator=(const ScopedInstallerLibrary&) = delete;

 private:
  std::string old_;
};

struct SearchCase {
  const char* description;
  std::vector<std::string> system_sections;
  std::vector<std::string> user_sections;
  std::string expected;  // empty: not found
  friend std::ostream& operator<<(std::ostream& out, const SearchCase& c) {
    return out << c.description;
  }
};

// The list taken at once and the walk name by name find the same data source, in the driver
// manager's order (user's file, then system's), then in the odbc.ini files (system's first).
class ListAtOnceAndWalk : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ListAtOnceAndWalk, FindTheSameDataSource) {
  const SearchCase& c = GetParam();
  OdbcSandbox& sandbox = OdbcSandbox::Instance();
  ASSERT_TRUE(sandbox.WriteSystemIni(Sections(c.system_sections)));
  ASSERT_TRUE(sandbox.WriteUserIni(Sections(c.user_sections)));
  WODBCTransaction transaction;
  ASSERT_TRUE(transaction.SetUpODBC());
  ASSERT_TRUE(ListDataSourcesAtOnce().has_value()) << "the list at once must be on offer here";
  EXPECT_EQ(Locate(transaction), c.expected) << c.description << ", list at once";

  ScopedInstallerLibrary missing("libquastor-no-such-installer.so.2");
  ASSERT_FALSE(ListDataSourcesAtOnce().has_value());
  EXPECT_EQ(Locate(transaction), c.expected) << c.description << ", walk";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ListAtOnceAndWalk,
    ::testing::Values(
        SearchCase{
            "user's file before system's", {"brimsel.db"}, {"Andere", "BrimselN"}, "brimseln"},
        SearchCase{"listed from the system's file",
                   {"x", "BRIMSEL.DB", "brimseln"},
                   {"a", "b"},
                   "brimsel.db"},
        SearchCase{
            "a name in both files", {"brimsel.db", "BrimselN"}, {"a", "Brimsel.DB"}, "brimsel.db"},
        SearchCase{"last of 300", {}, Concat(FillerNames(299, 5), {"BrimselN"}), "brimseln"},
        // The driver manager never lists the user's last name nor the system's: the odbc.ini
        // search finds the system's first.
        SearchCase{"past the driver manager's 4 KB",
                   {"brimsel.db"},
                   Concat(FillerNames(299, 17), {"BrimselN"}),
                   "brimsel.db"},
        SearchCase{"after a name longer than the enumeration's buffer",
                   {},
                   {std::string(300, 'n'), "BrimselN"},
                   "brimseln"},
        SearchCase{
            "near misses only", {"brimseln2"}, Concat(FillerNames(50, 8), {"Brimsel"}), ""}));

// The installer's configuration mode belongs to the whole process: the list reads both files
// whatever the mode, and leaves the mode as it found it.
TEST(ListAtOnceMode, BothFilesWhateverTheModeAndTheModeRestored) {
  OdbcSandbox& sandbox = OdbcSandbox::Instance();
  ASSERT_TRUE(sandbox.WriteSystemIni(Sections({"S"})));
  ASSERT_TRUE(sandbox.WriteUserIni(Sections({"U"})));
  void* installer = dlopen(InstallerLibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(installer, nullptr) << dlerror();
  const auto get_mode =
      reinterpret_cast<decltype(&SQLGetConfigMode)>(dlsym(installer, "SQLGetConfigMode"));
  const auto set_mode =
      reinterpret_cast<decltype(&SQLSetConfigMode)>(dlsym(installer, "SQLSetConfigMode"));
  ASSERT_TRUE(get_mode != nullptr && set_mode != nullptr);
  for (UWORD mode : {ODBC_USER_DSN, ODBC_SYSTEM_DSN}) {
    ASSERT_TRUE(set_mode(mode));
    EXPECT_EQ(ListDataSourcesAtOnce(), (std::vector<std::string>{"U", "S"})) << mode;
    UWORD after = ODBC_BOTH_DSN;
    ASSERT_TRUE(get_mode(&after));
    EXPECT_EQ(after, mode);
  }
  ASSERT_TRUE(set_mode(ODBC_BOTH_DSN));
  dlclose(installer);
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
  WODBCTransaction transaction("libquastor-no-such-driver-manager.so.2");
  EXPECT_FALSE(transaction.SetUpODBC());
  std::string name = "unchanged";
  std::string description;
  EXPECT_FALSE(transaction.DataSources(name, description, true));
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(Locate(transaction), "brimseln");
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
    os::NativePath path("unchanged on failure");
    const bool found = os::GetDesktopFolder(path);
    if (!found) {
      EXPECT_EQ(path.bytes(), "unchanged on failure");
      return std::nullopt;
    }
    return path.bytes();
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

TEST_F(DesktopFolder, PathsOfAnyLengthTheSystemTakes) {
  // One byte more than a 260-byte buffer holds with its NUL, and far beyond in several folders.
  const std::size_t just_past = 260 - home_.path().size() - 1;
  const std::string rows[] = {
      std::string(just_past, 'd'),
      std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c'),
  };
  for (const std::string& relative : rows) {
    const std::string desktop = home_.path() + "/" + relative;
    ASSERT_GT(desktop.size(), 259u);
    std::filesystem::create_directories(desktop);
    WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/" + relative + "\"");
    EXPECT_EQ(Lookup(), desktop) << desktop.size() << " bytes";
  }
}

// user-dirs.dirs holds lines of two forms only, "$HOME/..." and "/...". Anything else is no
// entry: the default $HOME/Desktop counts, and never a path relative to the working folder
// (which here holds a folder "Desk" that a relative entry would find).
struct UserDirsCase {
  const char* description;
  std::string user_dirs;  // "@HOME@" stands for the home folder
  std::string expected;   // relative to the home folder
  friend std::ostream& operator<<(std::ostream& out, const UserDirsCase& c) {
    return out << c.description;
  }
};

class DesktopFromUserDirs : public DesktopFolder,
                            public ::testing::WithParamInterface<UserDirsCase> {};

TEST_P(DesktopFromUserDirs, OnlyAbsoluteEntriesCount) {
  const UserDirsCase& c = GetParam();
  for (const char* folder : {"Desktop", "Schreibtisch", "Mein \"Desk\""}) {
    std::filesystem::create_directories(home_.path() + "/" + folder);
  }
  test::TempDir working_folder;
  std::filesystem::create_directories(working_folder.path() + "/Desk");
  const std::filesystem::path old_working_folder = std::filesystem::current_path();
  std::filesystem::current_path(working_folder.path());
  std::string user_dirs = c.user_dirs;
  for (std::size_t at; (at = user_dirs.find("@HOME@")) != std::string::npos;) {
    user_dirs.replace(at, 6, home_.path());
  }
  WriteUserDirs(user_dirs);
  const std::optional<std::string> found = Lookup();
  std::filesystem::current_path(old_working_folder);
  EXPECT_EQ(found, home_.path() + "/" + c.expected) << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DesktopFromUserDirs,
    ::testing::Values(
        UserDirsCase{"relative", "XDG_DESKTOP_DIR=\"Desk\"", "Desktop"},
        UserDirsCase{"empty", "XDG_DESKTOP_DIR=\"\"", "Desktop"},
        UserDirsCase{"without quotes", "XDG_DESKTOP_DIR=Desk", "Desktop"},
        UserDirsCase{"another variable", "XDG_DESKTOP_DIR=\"$HOMEDIR/Desk\"", "Desktop"},
        UserDirsCase{"below $HOME", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", "Schreibtisch"},
        UserDirsCase{"absolute", "XDG_DESKTOP_DIR=\"@HOME@/Schreibtisch/\"", "Schreibtisch"},
        UserDirsCase{"escaped quotes", "XDG_DESKTOP_DIR=\"$HOME/Mein \\\"Desk\\\"\"",
                     "Mein \"Desk\""},
        UserDirsCase{"a later relative entry does not undo an absolute one",
                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DESKTOP_DIR=\"Desk\"",
                     "Schreibtisch"}));

struct LowerCaseCase {
  const char* locale;
  std::string input;
  std::string expected;
  friend std::ostream& operator<<(std::ostream& out, const LowerCaseCase& c) {
    return out << c.locale << " \"" << c.input << "\"";
  }
};

class LowerCasing : public ::testing::TestWithParam<LowerCaseCase> {};

TEST_P(LowerCasing, FollowsTheCodePage) {
  const LowerCaseCase& c = GetParam();
  std::string text = c.input;
  {
    ScopedLocale locale(c.locale);
    ASSERT_TRUE(locale.ok()) << c.locale;
    os::LowerCaseInPlace(text);
  }
  EXPECT_EQ(text, c.expected) << c.locale << " " << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, LowerCasing,
    ::testing::Values(
        // Single-byte: only A-Z change; the Latin-1 byte of Ä stays.
        LowerCaseCase{"C", "BrimselN.DB \xC4Z", "brimseln.db \xC4z"},
        // Multibyte: each character by the C library; an invalid byte stays.
        LowerCaseCase{"C.UTF-8", "BRIMSEL \xC3\x84\xC3\x96 \xFF", "brimsel \xC3\xA4\xC3\xB6 \xFF"},
        // A Turkish locale lowers "I" to a dotless i; A-Z follow the ASCII rule all the same,
        // and the other letters still the locale's.
        LowerCaseCase{"tr_TR.UTF-8", "BRIMSELN BRIMSEL.DB \xC3\x84",
                      "brimseln brimsel.db \xC3\xA4"},
        // Characters that the C library would lower into ASCII (capital I with a dot, Kelvin
        // sign) stay as they are: "BRİMSELN" must not pass for "brimseln".
        LowerCaseCase{"tr_TR.UTF-8", "BR\xC4\xB0MSELN \xE2\x84\xAA",
                      "br\xC4\xB0mseln \xE2\x84\xAA"},
        LowerCaseCase{"C.UTF-8", "BR\xC4\xB0MSELN \xE2\x84\xAA", "br\xC4\xB0mseln \xE2\x84\xAA"}));

// The whole search in the locales where lowering used to go wrong: "BRİMSELN" (capital I with
// a dot) is no candidate, "BRIMSEL.DB" is one, and both ways of searching agree.
class LocatorInLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(LocatorInLocale, CapitalIMatchesAndDottedCapitalIDoesNot) {
  ScopedLocale locale(GetParam());
  ASSERT_TRUE(locale.ok()) << GetParam();
  OdbcSandbox& sandbox = OdbcSandbox::Instance();
  ASSERT_TRUE(sandbox.WriteSystemIni({}));
  ASSERT_TRUE(sandbox.WriteUserIni(Sections({"BR\xC4\xB0MSELN", "BRIMSEL.DB"})));
  WODBCTransaction transaction;
  ASSERT_TRUE(transaction.SetUpODBC());
  EXPECT_EQ(FindDataSourceInDriverManager(transaction), "brimsel.db");
  EXPECT_EQ(FindDataSourceInRegistry(), "brimsel.db");
}

INSTANTIATE_TEST_SUITE_P(Locales, LocatorInLocale, ::testing::Values("tr_TR.UTF-8", "C.UTF-8"));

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
  const std::optional<os::AnsiText> ansi = os::WideToAnsi(c.input);
  const std::optional<std::string> converted = ansi ? std::optional(ansi->bytes()) : std::nullopt;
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
