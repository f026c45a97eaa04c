#include "dll_search.h"

#include "wide_path_win32.h"

#include <windows.h>

#include <string>

namespace quastor::os {
namespace {

// The full form of a folder, without a trailing separator; empty when it has none.
std::wstring FullFolder(const std::wstring& folder) {
  const DWORD needed = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(folder.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return {};
  full.resize(length);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

std::wstring CurrentFolder() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring folder(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, folder.data());
  if (length == 0 || length >= needed) return {};
  folder.resize(length);
  return FullFolder(folder);
}

std::wstring ProgramFolder() {
  const std::wstring path = OwnProgramPath();
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : FullFolder(path.substr(0, separator));
}

std::wstring PathVariable() {
  const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (needed == 0) return {};
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"PATH", value.data(), needed);
  if (length == 0 || length >= needed) return {};
  value.resize(length);
  return value;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && !b.empty() &&
         CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void HardenDllSearch() {
  // Looked up rather than imported: Windows 7 without update KB2533623 lacks them, and the
  // program must still start there (with the old search order).
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto set_default_directories = reinterpret_cast<decltype(&SetDefaultDllDirectories)>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  const auto add_directory = reinterpret_cast<decltype(&AddDllDirectory)>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "AddDllDirectory")));
  if (set_default_directories == nullptr || add_directory == nullptr) return;

  // System32 alone would be too little: the driver manager loads the ODBC drivers, and their own
  // DLLs (a client library, a runtime) are often found only through PATH, where the driver's
  // installer put its folder. So the absolute folders of PATH stay searchable; relative
  // entries, the current folder and the program's folder do not, as those are where a planted
  // DLL would be taken from.
  if (!set_default_directories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS)) {
    return;
  }
  const std::wstring current = CurrentFolder();
  const std::wstring program = ProgramFolder();
  for (const std::wstring& entry : AbsoluteFoldersOfPath(PathVariable())) {
    const std::wstring folder = FullFolder(entry);
    if (folder.empty() || SameFolder(folder, current) || SameFolder(folder, program)) continue;
    if (!IsFolder(folder)) continue;
    // Added for the life of the process.
    add_directory(folder.c_str());
  }
}

}  // namespace quastor::os
