#include "registry_key_posix.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace quastor::db {
namespace {

// The driver manager takes the user's file from the passwd entry, not from $HOME.
std::string HomeOfPasswdEntry() {
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  text = buffer.str();
  return true;
}

// The driver manager reads its ini files in pieces of at most 999 bytes (the line feed counts):
// the rest of a longer line is read as a line of its own. A piece ends at its first NUL.
constexpr std::size_t kIniPieceSize = 999;
constexpr std::string_view kIniBlanks = " \t\n\v\f\r";
// A section of this name (in any case) is the driver manager's own list, not a data source.
constexpr std::string_view kDataSourceListSection = "odbc data sources";

std::string_view NextIniPiece(std::string_view text, std::size_t& start) {
  const std::size_t newline = text.find('\n', start);
  const std::size_t line_end = newline == std::string_view::npos ? text.size() : newline + 1;
  const std::size_t end = std::min(line_end, start + kIniPieceSize);
  std::string_view piece = text.substr(start, end - start);
  start = end;
  return piece.substr(0, piece.find('\0'));
}

std::string_view TrimIniBlanks(std::string_view name) {
  const std::size_t first = name.find_first_not_of(kIniBlanks);
  if (first == std::string_view::npos) return {};
  return name.substr(first, name.find_last_not_of(kIniBlanks) - first + 1);
}

bool IsDataSourceListSection(std::string_view name) {
  if (name.size() != kDataSourceListSection.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c =
        name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    if (c != kDataSourceListSection[i]) return false;
  }
  return true;
}

}  // namespace

std::string OdbcIniPath(RegistryRoot root) {
  if (root == RegistryRoot::kLocalMachine) {
    const char* dir = std::getenv("ODBCSYSINI");
    return std::string(dir != nullptr ? dir : "/etc") + "/odbc.ini";
  }
  const char* file = std::getenv("ODBCINI");
  if (file != nullptr) return file;
  return HomeOfPasswdEntry() + "/.odbc.ini";
}

std::vector<std::string> OdbcIniSectionNames(const std::string& text) {
  std::vector<std::string> names;
  bool in_section = false;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::string_view piece = NextIniPiece(text, start);
    const std::size_t first = piece.find_first_not_of(kIniBlanks);
    if (first == std::string_view::npos || piece[first] == ';' || piece[first] == '#') continue;
    // Before the first section only a '[' in the very first column opens one; any other
    // line there makes the driver manager list nothing from the file.
    const bool opens_section = piece[first] == '[' && (in_section || first == 0);
    if (!opens_section) {
      if (!in_section) return {};
      continue;
    }
    in_section = true;
    const std::string_view rest = piece.substr(first + 1);
    const std::string_view name = TrimIniBlanks(rest.substr(0, rest.find(']')));
    // An empty name ends the driver manager's list of the file.
    if (name.empty()) break;
    if (!IsDataSourceListSection(name)) names.emplace_back(name);
  }
  return names;
}

// An open key is the section names of the file as it was read at opening.
struct WRegistryKey::OpenKey {
  std::vector<std::string> subkeys;
};

WRegistryKey::WRegistryKey() = default;
WRegistryKey::~WRegistryKey() = default;

bool WRegistryKey::Open(RegistryRoot root) {
  Close();
  std::string text;
  if (!ReadWholeFile(OdbcIniPath(root), text)) return false;
  key_ = std::make_unique<OpenKey>(OpenKey{OdbcIniSectionNames(text)});
  return true;
}

bool WRegistryKey::EnumerateSubKey(std::size_t index, std::string& name) const {
  name.clear();
  if (!key_ || index >= key_->subkeys.size()) return false;
  if (key_->subkeys[index].size() >= kSubKeyBufferSize) return false;
  name = key_->subkeys[index];
  return true;
}

void WRegistryKey::Close() { key_.reset(); }

}  // namespace quastor::db
