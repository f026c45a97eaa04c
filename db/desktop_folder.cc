#include "desktop_folder.h"

#include "desktop_folder_path.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace quastor::db {

bool GetDesktopFolder(char (&buffer)[kMaxPath]) {
  const std::filesystem::path path = std::filesystem::path(DesktopFolderPath()).lexically_normal();
  // A relative path would put the report wherever the program happened to be started.
  if (!path.is_absolute()) return false;
  std::string text = path.string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  std::error_code error;
  if (!std::filesystem::is_directory(text, error)) return false;
  if (text.size() + 1 > kMaxPath) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace quastor::db
