#pragma once

#include <string>
#include <string_view>

namespace quastor::os {

// Paths from this length on get the long-path prefix: below it every file function of Windows
// takes them as they are (MAX_PATH less the 12 characters a folder must leave for a file name).
inline constexpr std::size_t kLongPathFrom = 248;

// `path` as the W file functions take it whatever its length. A long absolute path gets the
// prefix that lifts the MAX_PATH limit: "C:\a\b" becomes "\\?\C:\a\b", "\\server\share\a"
// becomes "\\?\UNC\server\share\a". Such a path is not normalised by Windows, so here "/"
// becomes "\", empty and "." components go and ".." takes the one before it away (never the
// drive or the share). A short path, one already in a "\\?\" or "\\.\" form, or one that is
// not absolute (which Windows completes from the current folder) stays as it is.
std::wstring LongPathForm(std::wstring_view path);

// The running program's path, however long (the buffer grows until it fits); empty on failure.
std::wstring OwnProgramPath();

}  // namespace quastor::os
