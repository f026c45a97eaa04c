#pragma once

#include "encoded_text.h"

namespace quastor::os {

// The user's desktop folder (Linux: XDG_DESKTOP_DIR from user-dirs.dirs, else $HOME/Desktop;
// Windows: the shell's known folder of the desktop, CSIDL_DESKTOPDIRECTORY) into `path`, taken
// from the system's wide text on Windows, so that a folder named in characters the ANSI code
// page lacks is this folder and no best-fitted other one. False, and `path`
// unchanged, when the folder is not an existing directory. The path has no length cap: a
// fixed-size buffer would refuse deep desktops that the system itself serves.
bool GetDesktopFolder(NativePath& path);

}  // namespace quastor::os
