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
std::string SearchFromSecondName(const std::vector<std::string>& list, std::string name) {
  for (std::size_t index = 1; index < list.size() && !MatchesCandidate(name); ++index) {
    name = AsListed(list[index]);
    LowerCaseInPlace(name);
  }
  return name;
}

}  // namespace

bool MatchesCandidate(const std::string& lowered_name) {
  return lowered_name == kDataSourceCandidate1 || lowered_name == kDataSourceCandidate2;
}

std::string FindDataSourceInDriverManager(WODBCTransaction& transaction) {
  std::string name;
  std::string description;
  bool listed = transaction.DataSources(name, description, true);
  const std::string first_listed = name;
  LowerCaseInPlace(name);
  if (!listed || MatchesCandidate(name)) return name;
  // Each SQLDataSources call re-reads the odbc.ini files: walking thousands of data sources
  // takes minutes. Where the whole list can be had at once, it is searched instead.
  if (const auto list = RestOfDriverManagerList(first_listed)) {
    return SearchFromSecondName(*list, name);
  }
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
