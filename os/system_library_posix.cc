#include "system_library.h"

#include <dlfcn.h>

namespace quastor::os {

const char kDriverManagerLibrary[] = "libodbc.so.2";
const char kDriverManagerShownName[] = "unixODBC, libodbc.so.2";
const char kLoadLibraryFunction[] = "dlopen";

void* LoadSystemLibrary(const std::string& name, std::string& error) {
  // RTLD_NODELETE: the driver manager stays mapped to the very end, so that what it still
  // holds at exit is neither unmapped under it nor taken for a leak.
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    // Read at once: the next dl* call replaces it. It names the library and the reason.
    const char* reason = dlerror();
    error = reason != nullptr ? reason : name;
  }
  return library;
}

void* FindEntryPoint(void* library, const char* name) { return dlsym(library, name); }

void UnloadSystemLibrary(void* library) { dlclose(library); }

}  // namespace quastor::os
