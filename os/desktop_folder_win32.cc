// The shell's file-system folder of the user's desktop items.
#include "desktop_folder_path.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <shlobj.h>

namespace quastor::db {

std::string ExistingDesktopFolder() {
  char path[MAX_PATH];
  // The folder as it is now, not created when missing: a missing desktop is reported.
  if (FAILED(
          SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path))) {
    return {};
  }
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {};
  }
  return path;
}

}  // namespace quastor::db
