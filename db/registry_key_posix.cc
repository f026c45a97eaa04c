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

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsDataSourceListSection(std::string_view name) {
  return EqualIgnoringAsciiCase(name, kDataSourceListSection);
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

std::string OdbcInstIniPath() {
  const char* dir = std::getenv("ODBCSYSINI");
  return std::string(dir != nullptr ? dir : "/etc") + "/odbcinst.ini";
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

std::optional<std::string> OdbcIniValue(const std::string& text, const std::string& section,
                                        const std::string& key) {
  bool in_section = false;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::string_view piece = NextIniPiece(text, start);
    const std::string_view line = TrimIniBlanks(piece);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // The first section of that name is the one read; a later one does not count.
      if (in_section) return std::nullopt;
      const std::string_view rest = line.substr(1);
      in_section = EqualIgnoringAsciiCase(TrimIniBlanks(rest.substr(0, rest.find(']'))), section);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_section || equals == std::string_view::npos) continue;
    if (EqualIgnoringAsciiCase(TrimIniBlanks(line.substr(0, equals)), key)) {
      return std::string(TrimIniBlanks(line.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

// An open key is the file as it was read at opening, and its section names.
struct WRegistryKey::OpenKey {
  std::string text;
  std::vector<std::string> subkeys;
};

WRegistryKey::WRegistryKey() = default;
WRegistryKey::~WRegistryKey() = default;

// One ODBC world: the view does not matter. The drivers are the system's only.
bool WRegistryKey::Open(RegistryRoot root, RegistryView, OdbcKey which) {
  Close();
  if (which == OdbcKey::kDrivers && root != RegistryRoot::kLocalMachine) return false;
  std::string text;
  if (!ReadWholeFile(which == OdbcKey::kDataSources ? OdbcIniPath(root) : OdbcInstIniPath(),
                     text)) {
    return false;
  }
  std::vector<std::string> subkeys = OdbcIniSectionNames(text);
  key_ = std::make_unique<OpenKey>(OpenKey{std::move(text), std::move(subkeys)});
  return true;
}

bool WRegistryKey::EnumerateSubKey(std::size_t index, std::string& name) const {
  name.clear();
  if (!key_ || index >= key_->subkeys.size()) return false;
  if (key_->subkeys[index].size() >= kSubKeyBufferSize) return false;
  name = key_->subkeys[index];
  return true;
}

bool WRegistryKey::HasSubKey(const std::string& name) const {
  if (!key_) return false;
  return std::any_of(key_->subkeys.begin(), key_->subkeys.end(), [&](const std::string& subkey) {
    return EqualIgnoringAsciiCase(subkey, name);
  });
}

bool WRegistryKey::ReadSubKeyString(const std::string& subkey, const std::string& value_name,
                                    std::string& value) const {
  value.clear();
  if (!HasSubKey(subkey)) return false;
  std::optional<std::string> found = OdbcIniValue(key_->text, subkey, value_name);
  if (!found) return false;
  value = std::move(*found);
  return true;
}

void WRegistryKey::Close() { key_.reset(); }

}  // namespace quastor::db
