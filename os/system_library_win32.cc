#include "system_library.h"

#include <windows.h>

namespace quastor::os {

const char kDriverManagerLibrary[] = "odbc32.dll";
const char kDriverManagerShownName[] = "ODBC32.DLL";
const char kLoadLibraryFunction[] = "LoadLibraryExA";

namespace {

std::string SystemFolder() {
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(folder, length);
}

std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

}  // namespace

void* LoadSystemLibrary(const std::string& name, std::string& error) {
  // By full path from the system folder, and its own imports from there too: never through
  // the search path, so that no DLL beside the program or in the current folder is taken.
  const std::string folder = SystemFolder();
  if (folder.empty()) {
    error = "GetSystemDirectoryA failed";
    return nullptr;
  }
  const std::string path = folder + '\\' + name;
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) {
    error = path + ": " + SystemMessage(GetLastError());
    return nullptr;
  }
  return reinterpret_cast<void*>(library);
}

void* FindEntryPoint(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadSystemLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace quastor::os
