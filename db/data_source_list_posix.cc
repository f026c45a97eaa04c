#include "data_source_list.h"

#include <dlfcn.h>
#include <odbcinst.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace quastor::db {
namespace {

// unixODBC's SQLDataSources lists only the names that fit its own list buffer of 4 KB: the names
// with their NULs up to 4,096 bytes; the rest, the system file's names too, it never lists.
// Asked with the same room, the installer returns exactly those names (checked against the walk
// with random user and system files, names shared between them and repeated within one).
constexpr std::size_t kDriverManagerListBytes = 4096;

struct InstallerApi {
  decltype(&SQLGetConfigMode) GetConfigMode = nullptr;
  decltype(&SQLSetConfigMode) SetConfigMode = nullptr;
  decltype(&SQLGetPrivateProfileString) GetPrivateProfileString = nullptr;
  bool complete() const {
    return GetConfigMode != nullptr && SetConfigMode != nullptr &&
           GetPrivateProfileString != nullptr;
  }
};

std::mutex& InstallerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& LibraryName() {
  static std::string name = "libodbcinst.so.2";
  return name;
}

template <typename Fn>
void Resolve(void* library, const char* name, Fn& entry) {
  entry = reinterpret_cast<Fn>(dlsym(library, name));
}

// Each library name is loaded once per process and stays loaded: the driver manager links the
// same library and shares its state (the configuration mode) with us.
InstallerApi LoadInstaller() {
  std::lock_guard lock(InstallerMutex());
  static std::map<std::string, InstallerApi> loaded;
  const auto known = loaded.find(LibraryName());
  if (known != loaded.end()) return known->second;
  InstallerApi api;
  void* library = dlopen(LibraryName().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library != nullptr) {
    Resolve(library, "SQLGetConfigMode", api.GetConfigMode);
    Resolve(library, "SQLSetConfigMode", api.SetConfigMode);
    Resolve(library, "SQLGetPrivateProfileString", api.GetPrivateProfileString);
  } else {
    dlerror();  // a missing library only means the walk
  }
  loaded[LibraryName()] = api;
  return api;
}

// Sets the configuration mode for its lifetime and puts the caller's mode back afterwards.
class ScopedConfigMode {
 public:
  ScopedConfigMode(const InstallerApi& api, UWORD mode) : api_(api) {
    ok_ = api_.GetConfigMode(&saved_) && api_.SetConfigMode(mode);
  }
  ~ScopedConfigMode() {
    if (ok_) api_.SetConfigMode(saved_);
  }
  ScopedConfigMode(const ScopedConfigMode&) = delete;
  ScopedConfigMode& operator=(const ScopedConfigMode&) = delete;
  bool ok() const { return ok_; }

 private:
  const InstallerApi& api_;
  UWORD saved_ = ODBC_BOTH_DSN;
  bool ok_ = false;
};

// The names of a section list: each followed by a NUL, the list ended by an empty name or by
// the length the call returned.
std::vector<std::string> SplitNameList(const char* list, std::size_t length) {
  std::vector<std::string> names;
  for (std::size_t start = 0; start < length && list[start] != '\0';) {
    const std::size_t size = strnlen(list + start, length - start);
    names.emplace_back(list + start, size);
    start += size + 1;
  }
  return names;
}

}  // namespace

std::optional<std::vector<std::string>> ListDataSourcesAtOnce() {
  const InstallerApi api = LoadInstaller();
  if (!api.complete()) return std::nullopt;
  // Both files, the user's first, a name in both once: the order of SQLDataSources.
  ScopedConfigMode mode(api, ODBC_BOTH_DSN);
  if (!mode.ok()) return std::nullopt;
  std::vector<char> list(kDriverManagerListBytes + 1, '\0');
  // A null section asks for the section names of the file.
  const int length = api.GetPrivateProfileString(nullptr, nullptr, "", list.data(),
                                                 static_cast<int>(list.size()), "odbc.ini");
  if (length < 0) return std::nullopt;
  return SplitNameList(list.data(), std::min<std::size_t>(length, list.size() - 1));
}

void SetInstallerLibraryName(std::string name) {
  std::lock_guard lock(InstallerMutex());
  LibraryName() = std::move(name);
}

const std::string& InstallerLibraryName() {
  std::lock_guard lock(InstallerMutex());
  return LibraryName();
}

}  // namespace quastor::db
