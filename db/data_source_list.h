#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quastor::db {

// The driver manager's whole data-source list in one call: the names that SQLDataSources would
// list one by one, in its order. nullopt where the platform has no such call, or when it cannot
// be made (its library missing or failing): the caller then walks SQLDataSources name by name,
// which is slow with many data sources but always right.
std::optional<std::vector<std::string>> ListDataSourcesAtOnce();

// The library that holds the call: "libodbcinst.so.2" on Linux. Tests replace it to exercise
// the walk for real.
void SetInstallerLibraryName(std::string name);
const std::string& InstallerLibraryName();

}  // namespace quastor::db
