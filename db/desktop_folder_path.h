#pragma once

#include <string>

namespace quastor::db {

// Where the platform keeps the user's desktop folder, as an absolute path; empty when it cannot
// tell. Whether the folder exists is not checked here. One implementation per platform
// (desktop_folder_posix.cc: the XDG user directory).
std::string DesktopFolderPath();

}  // namespace quastor::db
