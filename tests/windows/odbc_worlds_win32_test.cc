// The hand-over decision from the real registry of the test's Wine prefix, written as the 32-bit
// and the 64-bit ODBC administrators write it: the views (WOW6432Node) and ODBCINST.INI as the
// 64-bit program reads them.

#include "db/odbc_worlds.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace quastor::db {
namespace {

constexpr char kDataSources[] = "Software\\ODBC\\ODBC.INI";
constexpr char kDrivers[] = "Software\\ODBC\\ODBCINST.INI";
constexpr char kDriver32[] = "Quastor Testtreiber 32";
constexpr char kDriver64[] = "Quastor Testtreiber 64";

// The enumerators are the registry's own access flags, so a cast to REGSAM can be or-ed straight
// into the rights of an open or create call to pick the view.
enum class View : REGSAM { k64 = KEY_WOW64_64KEY, k32 = KEY_WOW64_32KEY };

// One key (and a string value in it) that a case writes; the ODBC keys a case may touch are
// cleared before and after it.
struct Entry {
  HKEY root;
  View view;
  std::string path;
  // When empty, Write creates the key alone and sets no value.
  std::string value_name;
  std::string value;
};

// RegDeleteTreeA takes no view flag, so the parent is opened in the wanted view first and the
// deletion goes through that handle. A parent that cannot be opened, such as one not yet created,
// is passed over silently.
void DeleteTree(HKEY root, View view, const std::string& parent, const char* subkey) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, parent.c_str(), 0, KEY_ALL_ACCESS | static_cast<REGSAM>(view), &handle) !=
      ERROR_SUCCESS) {
    return;
  }
  RegDeleteTreeA(handle, subkey);
  RegCloseKey(handle);
}

// Below kDrivers only the two test drivers go, other drivers stay. A case that registers a driver
// under a further name needs that name added here, or it leaks into later cases.
void ClearOdbcKeys() {
  for (View view : {View::k64, View::k32}) {
    DeleteTree(HKEY_LOCAL_MACHINE, view, "Software\\ODBC", "ODBC.INI");
    DeleteTree(HKEY_LOCAL_MACHINE, view, kDrivers, kDriver32);
    DeleteTree(HKEY_LOCAL_MACHINE, view, kDrivers, kDriver64);
  }
  // One view is enough here: Windows shares HKEY_CURRENT_USER\Software between 32-bit and 64-bit
  // programs.
  DeleteTree(HKEY_CURRENT_USER, View::k64, "Software\\ODBC", "ODBC.INI");
}

void Write(const Entry& entry) {
  HKEY handle = nullptr;
  // Creates missing parent keys too, so entries can be written in any order after a clear.
  ASSERT_EQ(
      RegCreateKeyExA(entry.root, entry.path.c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS | static_cast<REGSAM>(entry.view), nullptr, &handle, nullptr),
      ERROR_SUCCESS)
      << entry.path;
  if (!entry.value_name.empty()) {
    // The size of a REG_SZ value counts the terminating null: the 15 characters of C:\odbc\drv.dll
    // are stored as 16 bytes.
    EXPECT_EQ(RegSetValueExA(handle, entry.value_name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(entry.value.c_str()),
                             static_cast<DWORD>(entry.value.size() + 1)),
              ERROR_SUCCESS);
  }
  RegCloseKey(handle);
}

std::string Below(const char* key, const std::string& subkey) {
  return std::string(key) + "\\" + subkey;
}

// The Driver value is the same in both views, so machine cases differ only by view and name.
Entry MachineDataSource(View view, const std::string& name) {
  return {HKEY_LOCAL_MACHINE, view, Below(kDataSources, name), "Driver", "C:\\odbc\\drv.dll"};
}
// The driver is either a driver's name or a DLL's path, and the cases use both forms.
Entry UserDataSource(const std::string& name, const std::string& driver) {
  return {HKEY_CURRENT_USER, View::k64, Below(kDataSources, name), "Driver", driver};
}
// What the ODBC administrator writes beside a data source: its driver's name in the list.
Entry UserDataSourceListed(const std::string& name, const std::string& driver) {
  // Here the data source is the value's name and the driver its data, all in one shared key.
  return {HKEY_CURRENT_USER, View::k64, Below(kDataSources, "ODBC Data Sources"), name, driver};
}
Entry Driver(View view, const std::string& name) {
  return {HKEY_LOCAL_MACHINE, view, Below(kDrivers, name), "Driver", "C:\\odbc\\drv.dll"};
}

class HandOverFromRegistry : public ::testing::Test {
 protected:
  void SetUp() override { ClearOdbcKeys(); }
  void TearDown() override { ClearOdbcKeys(); }
};

TEST_F(HandOverFromRegistry, DecidedFromTheViewsAndTheDrivers) {
  struct Case {
    const char* description;
    std::vector<Entry> entries;
    bool hand_over;
  };
  // Rows with several entries test precedence. In the last one kDriver32 is registered as well,
  // but the list names kDriver64, so the expected answer is false.
  const Case cases[] = {
      {"nothing set up", {}, false},
      {"machine data source of the 32-bit view only",
       {MachineDataSource(View::k32, "BrimselN")},
       true},
      {"the other candidate name, in capitals", {MachineDataSource(View::k32, "BRIMSEL.DB")}, true},
      {"machine data sources in both views",
       {MachineDataSource(View::k32, "BrimselN"), MachineDataSource(View::k64, "brimsel.db")},
       false},
      {"another data source of the 32-bit view", {MachineDataSource(View::k32, "Lager")}, false},
      {"user data source whose Driver is a 32-bit driver",
       {UserDataSource("BrimselN", kDriver32), Driver(View::k32, kDriver32)},
       true},
      {"user data source whose driver both worlds have",
       {UserDataSource("BrimselN", kDriver32), Driver(View::k32, kDriver32),
        Driver(View::k64, kDriver32)},
       false},
      {"user data source of a 64-bit driver beside a 32-bit machine one",
       {UserDataSource("BrimselN", kDriver64), Driver(View::k64, kDriver64),
        MachineDataSource(View::k32, "BrimselN")},
       false},
      {"user data source listed with a 32-bit driver, Driver the DLL's path",
       {UserDataSource("BrimselN", "C:\\Program Files (x86)\\odbc\\drv.dll"),
        UserDataSourceListed("BrimselN", kDriver32), Driver(View::k32, kDriver32)},
       true},
      {"user data source listed with a 64-bit driver, Driver the DLL's path",
       {UserDataSource("BrimselN", "C:\\odbc\\drv.dll"),
        UserDataSourceListed("BrimselN", kDriver64), Driver(View::k64, kDriver64),
        Driver(View::k32, kDriver32)},
       false},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole table, so each row clears for itself. Otherwise the 64-bit
    // registration of kDriver32 from the row where both worlds have it would still stand when a
    // later row expects that driver to be 32-bit only.
    ClearOdbcKeys();
    for (const Entry& entry : c.entries) Write(entry);
    EXPECT_EQ(BrimselDataSourceNeeds32BitProgram(), c.hand_over) << c.description;
  }
}

}  // namespace
}  // namespace quastor::db
