#pragma once

#include <string>

namespace quastor::db {

// The user's desktop folder as an absolute path, when it exists as a folder; empty otherwise.
// One implementation per platform (desktop_folder_posix.cc: the XDG user directory;
// desktop_folder_win32.cc: the shell's CSIDL_DESKTOPDIRECTORY).
std::string ExistingDesktopFolder();

}  // namespace quastor::db
