#include "locator.h"
#include "odbc_worlds.h"
#include "os/text.h"
#include "registry_key.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quastor::db {
namespace {

constexpr char kDataSourceListKey[] = "ODBC Data Sources";

// The first Brimsel name among the key's data sources, as the registry spells it; empty when
// there is none or the key is missing.
std::string BrimselDataSourceIn(RegistryRoot root, RegistryView view) {
  WRegistryKey key;
  if (!key.Open(root, view, OdbcKey::kDataSources)) return {};
  std::string name;
  for (std::size_t index = 0; key.EnumerateSubKey(index, name); ++index) {
    std::string lowered = name;
    os::LowerCaseInPlace(lowered);
    if (MatchesCandidate(lowered)) return name;
  }
  return {};
}

// The names under which a user data source's driver may be registered in ODBCINST.INI: the one
// that the list "ODBC Data Sources" gives it (the ODBC administrator writes that, and the path
// of the driver's DLL as "Driver"), and "Driver" itself where that names the driver.
std::vector<std::string> DriverNamesOf(const std::string& data_source) {
  WRegistryKey key;
  std::vector<std::string> names;
  if (!key.Open(RegistryRoot::kCurrentUser, RegistryView::kOwn, OdbcKey::kDataSources)) {
    return names;
  }
  std::string name;
  if (key.ReadSubKeyString(kDataSourceListKey, data_source, name)) names.push_back(name);
  // A path is no key name.
  if (key.ReadSubKeyString(data_source, "Driver", name) && name.find('\\') == std::string::npos) {
    names.push_back(name);
  }
  return names;
}

bool AnyDriverRegistered(const std::vector<std::string>& names, RegistryView view) {
  WRegistryKey key;
  if (!key.Open(RegistryRoot::kLocalMachine, view, OdbcKey::kDrivers)) return false;
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return key.HasSubKey(name); });
}

BrimselRegistration ReadBrimselRegistration() {
  BrimselRegistration found;
  found.program_is_64_bit = sizeof(void*) == 8;
  found.machine_64 =
      !BrimselDataSourceIn(RegistryRoot::kLocalMachine, RegistryView::k64Bit).empty();
  found.machine_32 =
      !BrimselDataSourceIn(RegistryRoot::kLocalMachine, RegistryView::k32Bit).empty();
  // HKCU\Software is the same in both views.
  const std::string user = BrimselDataSourceIn(RegistryRoot::kCurrentUser, RegistryView::kOwn);
  found.user = !user.empty();
  if (found.user) {
    const std::vector<std::string> drivers = DriverNamesOf(user);
    found.user_driver_64 = AnyDriverRegistered(drivers, RegistryView::k64Bit);
    found.user_driver_32 = AnyDriverRegistered(drivers, RegistryView::k32Bit);
  }
  return found;
}

}  // namespace

bool BrimselDataSourceNeeds32BitProgram() {
  // The 32-bit program has nobody to hand over to: it reads nothing.
  if (sizeof(void*) != 8) return false;
  return MustHandOverTo32Bit(ReadBrimselRegistration());
}

}  // namespace quastor::db
