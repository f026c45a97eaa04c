/*
 * Presents the sections of an odbc.ini file as numbered subkeys. Open chooses the path for the
 * root, reads the whole file and keeps only its section names. EnumerateSubKey then answers from
 * that list, so a later change to the file shows only after another Open.
 */
#include "registry_key.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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
  // An empty file sets the failbit of buffer, not the badbit of in, so it counts as read and gives
  // an empty text.
  if (in.bad()) return false;
  text = buffer.str();
  return true;
}

constexpr std::size_t kSubKeyBufferSize = 261;

// The driver manager trims blanks around a section name: "[ brimseln ]" is "brimseln".
std::string TrimBlanks(const std::string& name) {
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const std::size_t last = name.find_last_not_of(" \t");
  return name.substr(first, last - first + 1);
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
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) line_end = text.size();
    const std::size_t first = text.find_first_not_of(" \t", line_start);
    // On a blank line the search stops at the line feed or runs on to npos; neither is below
    // line_end, so the line is passed over.
    if (first < line_end && text[first] == '[') {
      const std::size_t close = text.find(']', first + 1);
      // A ']' found only on a later line lies beyond line_end, so an unclosed header gives no
      // name. For "[ab]" at the start, first is 0 and close is 3, which takes 2 characters from
      // position 1.
      if (close < line_end) names.push_back(TrimBlanks(text.substr(first + 1, close - first - 1)));
    }
    line_start = line_end + 1;
  }
  return names;
}

bool WRegistryKey::Open(RegistryRoot root) {
  Close();
  std::string text;
  if (!ReadWholeFile(OdbcIniPath(root), text)) return false;
  subkeys_ = OdbcIniSectionNames(text);
  open_ = true;
  return true;
}

bool WRegistryKey::EnumerateSubKey(std::size_t index, std::string& name) const {
  name.clear();
  if (!open_ || index >= subkeys_.size()) return false;
  if (subkeys_[index].size() >= kSubKeyBufferSize) return false;
  name = subkeys_[index];
  return true;
}

void WRegistryKey::Close() {
  open_ = false;
  subkeys_.clear();
}

}  // namespace quastor::db
