#pragma once

#include <string>

namespace quastor::os {

// A library of the operating system loaded at run time, one implementation per platform
// (system_library_posix.cc: dlopen; system_library_win32.cc: the system folder only).

// The driver manager's library: "libodbc.so.2" / "odbc32.dll".
extern const char kDriverManagerLibrary[];
// The driver manager as an administrator looks for it: "unixODBC, libodbc.so.2" / "ODBC32.DLL".
extern const char kDriverManagerShownName[];
// The call that loads a library, as a failed load is recorded: "dlopen" / "LoadLibraryExA".
extern const char kLoadLibraryFunction[];

// The loaded library, or null with the loader's own words (naming the library and the reason)
// in `error`.
void* LoadSystemLibrary(const std::string& name, std::string& error);
// The entry point of that name, or null when the library lacks it.
void* FindEntryPoint(void* library, const char* name);
void UnloadSystemLibrary(void* library);

}  // namespace quastor::os
