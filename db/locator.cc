#include "locator.h"

#include "data_source_list.h"
#include "os/text.h"
#include "registry_key.h"
#include "transaction.h"

#include <optional>
#include <vector>

namespace quastor::db {
namespace {

// The enumeration's name buffer holds 255 bytes and the NUL: a longer name arrives cut.
constexpr std::size_t kListedNameBytes = 255;

std::string AsListed(const std::string& name) { return name.substr(0, kListedNameBytes); }

// The rest of the driver manager's list in one call, when its first name is the one the
// enumeration delivered first; otherwise (or where there is no such call) nullopt.
std::optional<std::vector<std::string>> RestOfDriverManagerList(const std::string& first_listed) {
  std::optional<std::vector<std::string>> list = ListDataSourcesAtOnce();
  if (!list || list->empty() || AsListed(list->front()) != first_listed) return std::nullopt;
  return list;
}

// The walk's result over a whole list whose first name has been tried already: the first
// matching lower-cased name, else the last one.
std::string SearchFromSecondName(const std::vector<std::string>& list, std::string name,
                                 std::string& listed) {
  for (std::size_t index = 1; index < list.size() && !MatchesCandidate(name); ++index) {
    listed = AsListed(list[index]);
    name = listed;
    os::LowerCaseInPlace(name);
  }
  return name;
}

void Report(std::string* out, const std::string& value) {
  if (out != nullptr) *out = value;
}

}  // namespace

bool MatchesCandidate(const std::string& lowered_name) {
  return lowered_name == kDataSourceCandidate1 || lowered_name == kDataSourceCandidate2;
}

std::string FindDataSourceInDriverManager(WODBCTransaction& transaction, std::string* listed) {
  std::string name;
  std::string description;
  bool found = transaction.DataSources(name, description, true);
  std::string as_listed = name;
  const std::string first_listed = name;
  os::LowerCaseInPlace(name);
  if (!found || MatchesCandidate(name)) {
    Report(listed, as_listed);
    return name;
  }
  // Each SQLDataSources call re-reads the odbc.ini files: walking thousands of data sources
  // takes minutes. Where the whole list can be had at once, it is searched instead.
  if (const auto list = RestOfDriverManagerList(first_listed)) {
    name = SearchFromSecondName(*list, name, as_listed);
    Report(listed, as_listed);
    return name;
  }
  while (found && !MatchesCandidate(name)) {
    found = transaction.DataSources(name, description, false);
    if (found) as_listed = name;
    os::LowerCaseInPlace(name);
  }
  Report(listed, as_listed);
  return name;
}

std::string FindDataSourceInRegistry(std::string* listed) {
  WRegistryKey key;
  std::string name;
  std::string as_listed;
  for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
    if (!key.Open(root)) continue;
    for (std::size_t index = 0; key.EnumerateSubKey(index, name); ++index) {
      as_listed = name;
      os::LowerCaseInPlace(name);
      if (MatchesCandidate(name)) break;
    }
    key.Close();
    if (MatchesCandidate(name)) {
      Report(listed, as_listed);
      return name;
    }
  }
  Report(listed, "");
  return kNotFound;
}

}  // namespace quastor::db
