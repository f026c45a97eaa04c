#include "registry_key.h"

#include <windows.h>

namespace quastor::db {
namespace {

constexpr char kDataSourceKey[] = "Software\\ODBC\\ODBC.INI";

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

}  // namespace

struct WRegistryKey::OpenKey {
  HKEY handle;
};

WRegistryKey::WRegistryKey() = default;
WRegistryKey::~WRegistryKey() { Close(); }

bool WRegistryKey::Open(RegistryRoot root) {
  Close();
  HKEY handle = nullptr;
  // Enumerating the subkeys is all that is read: no right beyond that is asked for.
  if (RegOpenKeyExA(RootKey(root), kDataSourceKey, 0, KEY_ENUMERATE_SUB_KEYS, &handle) !=
      ERROR_SUCCESS) {
    return false;
  }
  key_ = std::make_unique<OpenKey>(OpenKey{handle});
  return true;
}

bool WRegistryKey::EnumerateSubKey(std::size_t index, std::string& name) const {
  name.clear();
  if (!key_ || index > MAXDWORD) return false;
  char buffer[kSubKeyBufferSize];
  DWORD length = kSubKeyBufferSize;
  if (RegEnumKeyExA(key_->handle, static_cast<DWORD>(index), buffer, &length, nullptr, nullptr,
                    nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  name.assign(buffer, length);
  return true;
}

void WRegistryKey::Close() {
  if (!key_) return;
  RegCloseKey(key_->handle);
  key_.reset();
}

}  // namespace quastor::db
