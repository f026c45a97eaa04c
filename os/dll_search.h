#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quastor::os {

// Called first thing in the Windows program: DLLs named without a path are no longer looked
// for in the program's folder or the current folder, only in the system folder and in the
// absolute folders of PATH as it was at the start (dll_search_win32.cc says why those). Linux:
// nothing; the loader there does not look in the current folder.
void HardenDllSearch();

// The absolute folders of a PATH value in their order, quotes around an entry removed: a drive
// path ("C:\..." or "C:/...") or a share ("\\server\..."). Empty and relative entries ("bin",
// ".", "C:bin", "\bin" on the current drive) are left out.
std::vector<std::wstring> AbsoluteFoldersOfPath(std::wstring_view path_value);

}  // namespace quastor::os
