#include "desktop_folder.h"

#include "desktop_folder_path.h"

#include <cstring>

namespace quastor::db {

bool GetDesktopFolder(char (&buffer)[kMaxPath]) {
  const std::string path = ExistingDesktopFolder();
  if (path.empty() || path.size() + 1 > kMaxPath) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace quastor::db
