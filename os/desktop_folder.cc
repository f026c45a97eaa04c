/*
 * Looks up the desktop folder and fills the caller's path only on success.
 */
#include "desktop_folder.h"

#include "desktop_folder_path.h"

namespace quastor::os {

bool GetDesktopFolder(NativePath& path) {
  NativePath found = ExistingDesktopFolder();
  if (found.empty()) return false;
  path = std::move(found);
  return true;
}

}  // namespace quastor::os
