#pragma once

#include "encoded_text.h"

#include <string>

namespace quastor::os {

// Opens the file manager on `folder` with `file_name` in it selected (show_in_folder_posix.cc:
// the desktop's file manager over D-Bus, else the folder with xdg-open;
// show_in_folder_win32.cc: the shell). The folder as MailDraft holds it. False when nothing
// could show it. Blocks its thread for up to seconds where the file manager does not answer.
bool ShowFileInFolder(const NativePath& folder, const std::string& file_name);

}  // namespace quastor::os
