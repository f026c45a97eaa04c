#pragma once

#include "encoded_text.h"

namespace quastor::os {

// The user's desktop folder as an absolute path, when it exists as a folder; empty otherwise.
// One implementation per platform (desktop_folder_posix.cc: the XDG user directory, as bytes;
// desktop_folder_win32.cc: the shell's known folder of the desktop).
NativePath ExistingDesktopFolder();

}  // namespace quastor::os
