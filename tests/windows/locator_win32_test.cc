// Finding the data source on Windows: through Wine's ODBC32 (which hands the call to the host's
// driver manager and its odbc.ini, named by ODBCINI before Wine started) and through the real
// registry of the test's private Wine prefix; the desktop folder from the shell; the ANSI code
// page of the "A" functions.

#include "db/locator.h"
#include "db/registry_key.h"
#include "db/transaction.h"
#include "os/desktop_folder.h"
#include "os/encoded_text.h"
#include "os/text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quastor::db {
namespace {

constexpr char kDataSourceKey[] = "Software\\ODBC\\ODBC.INI";

// The host's path as this Windows process reaches it: Wine maps drive Z: to the root.
std::string HostPath(const std::string& unix_path) {
  std::string path = "Z:" + unix_path;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// Rewrites the host's user odbc.ini that ODBCINI names (the driver manager rereads it on every
// listing) with a section per name.
void WriteUserOdbcIni(const std::vector<std::string>& names) {
  const char* ini = std::getenv("ODBCINI");
  ASSERT_NE(ini, nullptr) << "ODBCINI must name the test's own odbc.ini";
  std::ofstream out(HostPath(ini), std::ios::binary | std::ios::trunc);
  for (const std::string& name : names) out << '[' << name << "]\nDriver=Nowhere\n\n";
  ASSERT_TRUE(out.good());
}

// The data-source key of both roots as a test wants it: the given subkeys, or no key at all
// (nullopt). Removed again at the end of the test.
class RegistryDataSources {
 public:
  RegistryDataSources(const std::optional<std::vector<std::string>>& machine,
                      const std::optional<std::vector<std::string>>& user) {
    Set(HKEY_LOCAL_MACHINE, machine);
    Set(HKEY_CURRENT_USER, user);
  }
  ~RegistryDataSources() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kDataSourceKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, kDataSourceKey);
  }

 private:
  static void Set(HKEY root, const std::optional<std::vector<std::string>>& subkeys) {
    RegDeleteTreeA(root, kDataSourceKey);
    if (!subkeys) return;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, kDataSourceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    for (const std::string& name : *subkeys) {
      HKEY subkey = nullptr;
      ASSERT_EQ(RegCreateKeyExA(key, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &subkey,
                                nullptr),
                ERROR_SUCCESS)
          << name;
      RegCloseKey(subkey);
    }
    RegCloseKey(key);
  }
};

using Subkeys = std::optional<std::vector<std::string>>;

struct RegistryCase {
  const char* description;
  Subkeys machine;
  Subkeys user;
  std::string expected;
};

void PrintTo(const RegistryCase& c, std::ostream* out) { *out << c.description; }

class RegistrySearch : public testing::TestWithParam<RegistryCase> {};

TEST_P(RegistrySearch, MachineBeforeUserAndOnlyExactCandidates) {
  const RegistryCase& c = GetParam();
  const RegistryDataSources registry(c.machine, c.user);
  EXPECT_EQ(FindDataSourceInRegistry(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Roots, RegistrySearch,
    testing::Values(
        RegistryCase{"no key anywhere", std::nullopt, std::nullopt, "nixofund"},
        RegistryCase{"only the user's key", std::nullopt, Subkeys{{"BrimselN"}}, "brimseln"},
        RegistryCase{"only the machine's key", Subkeys{{"BRIMSEL.DB"}}, std::nullopt, "brimsel.db"},
        RegistryCase{"machine wins over user", Subkeys{{"brimseln"}}, Subkeys{{"brimsel.db"}},
                     "brimseln"},
        RegistryCase{"near misses on the machine, the user's counts",
                     Subkeys{{"Brimsel", "brimseln2", "brimseln ", "Andere"}},
                     Subkeys{{"Brimsel.db"}}, "brimsel.db"},
        RegistryCase{"a data source named like the sentinel", std::nullopt, Subkeys{{"nixofund"}},
                     "nixofund"}));

TEST(RegistryKey, OpensForEnumerationOnlyAndEndsWithAnEmptyName) {
  const RegistryDataSources registry(std::nullopt, Subkeys{{"Zweite", "Erste"}});
  WRegistryKey key;
  EXPECT_FALSE(key.Open(RegistryRoot::kLocalMachine));
  EXPECT_FALSE(key.IsOpen());
  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser));
  std::vector<std::string> names;
  std::string name;
  for (std::size_t i = 0; key.EnumerateSubKey(i, name); ++i) names.push_back(name);
  EXPECT_TRUE(name.empty());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Erste", "Zweite"}));
  key.Close();
  EXPECT_FALSE(key.EnumerateSubKey(0, name));
}

// Wine's ODBC32 lists the host's data sources; the registry is only asked when it lists none.
TEST(DriverManagerThroughWine, ListedNameWinsAndTheRegistryIsTheFallback) {
  const RegistryDataSources registry(std::nullopt, Subkeys{{"brimsel.db"}});
  WriteUserOdbcIni({"Andere", "BrimselN"});
  WODBCTransaction transaction;
  ASSERT_TRUE(transaction.SetUpODBC()) << "Wine's ODBC32 from the system folder";
  EXPECT_EQ(FindDataSourceInDriverManager(transaction), "brimseln");

  WriteUserOdbcIni({"Andere"});
  EXPECT_EQ(FindDataSourceInDriverManager(transaction), "andere");
  EXPECT_EQ(FindDataSourceInRegistry(), "brimsel.db");
}

std::string UserProfile() {
  char profile[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::string(profile, length) : "";
}

TEST(DesktopFolder, TheShellsDesktopDirectoryWhileItExists) {
  const std::string desktop = UserProfile() + "\\Desktop";
  ASSERT_NE(desktop, "\\Desktop");
  os::NativePath path;
  ASSERT_TRUE(os::GetDesktopFolder(path));
  EXPECT_STRCASEEQ(path.bytes().c_str(), desktop.c_str());

  // Without the folder there is no desktop to write to.
  const std::string moved = UserProfile() + "\\Desktop-weg";
  ASSERT_TRUE(MoveFileA(desktop.c_str(), moved.c_str()));
  const bool found = os::GetDesktopFolder(path);
  ASSERT_TRUE(MoveFileA(moved.c_str(), desktop.c_str()));
  EXPECT_FALSE(found);
}

TEST(CodePage, WinesDefaultIsSingleByteWindows1252) {
  ASSERT_EQ(GetACP(), 1252u) << "the cases below are those of code page 1252";
  os::DecideCodePage();
  EXPECT_FALSE(os::IsMultibyteCodePage());
  std::string name = "BrimselN \xC4";  // Ä keeps its case in a single-byte code page
  os::LowerCaseInPlace(name);
  EXPECT_EQ(name, "brimseln \xC4");
}

TEST(CodePage, TypedTextWithoutBestFit) {
  const std::pair<std::wstring, std::optional<std::string>> rows[] = {
      {L"dba", "dba"},
      {L"p\u00E4ss\u20AC", "p\xE4ss\x80"},  // ä and € exist in 1252
      {L"\u0142ukasz", std::nullopt},       // ł would become l by best fit
      {L"\u03A9", std::nullopt},            // Ω has no byte in 1252
      {L"", ""},
  };
  for (const auto& [typed, expected] : rows) {
    const std::optional<os::AnsiText> ansi = os::WideToAnsi(typed);
    EXPECT_EQ(ansi ? std::optional(ansi->bytes()) : std::nullopt, expected)
        << testing::PrintToString(typed);
  }
}

}  // namespace
}  // namespace quastor::db
