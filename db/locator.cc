#include "locator.h"

#include "registry_key.h"
#include "text.h"
#include "transaction.h"

namespace quastor::db {

bool MatchesCandidate(const std::string& lowered_name) {
  return lowered_name == kDataSourceCandidate1 || lowered_name == kDataSourceCandidate2;
}

std::string FindDataSourceInDriverManager(WODBCTransaction& transaction) {
  std::string name;
  std::string description;
  bool listed = transaction.DataSources(name, description, true);
  LowerCaseInPlace(name);
  while (listed && !MatchesCandidate(name)) {
    listed = transaction.DataSources(name, description, false);
    LowerCaseInPlace(name);
  }
  return name;
}

std::string FindDataSourceInRegistry() {
  WRegistryKey key;
  std::string name;
  for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
    if (!key.Open(root)) continue;
    for (std::size_t index = 0; key.EnumerateSubKey(index, name); ++index) {
      LowerCaseInPlace(name);
      if (MatchesCandidate(name)) break;
    }
    key.Close();
    if (MatchesCandidate(name)) return name;
  }
  return kNotFound;
}

}  // namespace quastor::db
