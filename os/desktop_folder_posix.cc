// The XDG user directory of the desktop: XDG_DESKTOP_DIR from user-dirs.dirs in
// $XDG_CONFIG_HOME (else $HOME/.config), else $HOME/Desktop.
#include "desktop_folder_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace quastor::os {
namespace {

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && IsAbsolute(value) ? value : "";
}

// $HOME, or the passwd entry's home when $HOME is unset or not an absolute path.
std::string HomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (home.empty()) {
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && IsAbsolute(entry->pw_dir)) {
      home = entry->pw_dir;
    }
  }
  return home;
}

// The value of one user-dirs.dirs line of the form XDG_DESKTOP_DIR="$HOME/..." or
// XDG_DESKTOP_DIR="/...", with the backslash escapes of the shell undone; empty for any other
// line. A relative or empty value is no entry: the file's format allows only these two forms.
std::string DesktopDirFromLine(std::string_view line, const std::string& home) {
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR";
  const auto skip_blanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skip_blanks();
  if (line.substr(0, kKey.size()) != kKey) return "";
  line.remove_prefix(kKey.size());
  skip_blanks();
  if (line.empty() || line.front() != '=') return "";
  line.remove_prefix(1);
  skip_blanks();
  if (line.empty() || line.front() != '"') return "";
  line.remove_prefix(1);

  std::string path;
  constexpr std::string_view kHome = "$HOME";
  if (line.substr(0, kHome.size()) == kHome &&
      (line.size() == kHome.size() || line[kHome.size()] == '/' || line[kHome.size()] == '"')) {
    if (home.empty()) return "";
    path = home;
    line.remove_prefix(kHome.size());
  } else if (line.empty() || line.front() != '/') {
    return "";
  }
  for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    path.push_back(line[i]);
  }
  return path;
}

// The last usable XDG_DESKTOP_DIR line of user-dirs.dirs, as the shell would take the last.
std::string DesktopDirFromUserDirs(const std::string& home) {
  std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (config.empty()) {
    if (home.empty()) return "";
    config = home + "/.config";
  }
  std::ifstream in(config + "/user-dirs.dirs");
  std::string found;
  for (std::string line; std::getline(in, line);) {
    std::string path = DesktopDirFromLine(line, home);
    if (!path.empty()) found = std::move(path);
  }
  return found;
}

std::string DesktopFolderPath() {
  const std::string home = HomeFolder();
  std::string path = DesktopDirFromUserDirs(home);
  if (path.empty() && !home.empty()) path = home + "/Desktop";
  return path;
}

}  // namespace

NativePath ExistingDesktopFolder() {
  const std::filesystem::path path = std::filesystem::path(DesktopFolderPath()).lexically_normal();
  // A relative path would put the report wherever the program happened to be started.
  if (!path.is_absolute()) return {};
  std::string text = path.string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  std::error_code error;
  if (!std::filesystem::is_directory(text, error)) return {};
  return NativePath(std::move(text));
}

}  // namespace quastor::os
