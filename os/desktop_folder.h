#pragma once

#include <cstddef>

namespace quastor::db {

inline constexpr std::size_t kMaxPath = 260;

// The user's desktop folder (Linux: XDG_DESKTOP_DIR from user-dirs.dirs, else $HOME/Desktop;
// Windows: the shell's CSIDL_DESKTOPDIRECTORY) as a NUL-terminated path in `buffer`. False when the
// folder is not an existing directory or its path does not fit the buffer with its NUL.
bool GetDesktopFolder(char (&buffer)[kMaxPath]);

}  // namespace quastor::db
