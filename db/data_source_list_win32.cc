#include "data_source_list.h"

namespace quastor::db {
namespace {

std::string& LibraryName() {
  static std::string name;
  return name;
}

}  // namespace

// Windows' driver manager lists its data sources quickly enough one by one: the walk is used.
std::optional<std::vector<std::string>> ListDataSourcesAtOnce() { return std::nullopt; }

void SetInstallerLibraryName(std::string name) { LibraryName() = std::move(name); }

const std::string& InstallerLibraryName() { return LibraryName(); }

}  // namespace quastor::db
