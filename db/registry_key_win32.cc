/*
 * Reads the ODBC data source and driver names, and their string values, from the Windows registry.
 * Open holds one key handle, and the enumeration and both lookups work below it until Close
 * releases it. Nothing is cached: each call asks the registry again.
 */
#include "registry_key.h"

#include <windows.h>

#include <vector>

namespace quastor::db {
namespace {

constexpr char kDataSourceKey[] = "Software\\ODBC\\ODBC.INI";
constexpr char kDriverKey[] = "Software\\ODBC\\ODBCINST.INI";

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

REGSAM ViewFlag(RegistryView view) {
  switch (view) {
    case RegistryView::kOwn:
      return 0;
    case RegistryView::k64Bit:
      return KEY_WOW64_64KEY;
    case RegistryView::k32Bit:
      return KEY_WOW64_32KEY;
  }
  return 0;
}

}  // namespace

struct WRegistryKey::OpenKey {
  HKEY handle;
  // Subkeys opened below the key keep its view.
  REGSAM view;
};

WRegistryKey::WRegistryKey() = default;
// The unique_ptr frees only the struct; the HKEY in it has to be closed by Close.
WRegistryKey::~WRegistryKey() { Close(); }

bool WRegistryKey::Open(RegistryRoot root, RegistryView view, OdbcKey which) {
  Close();
  HKEY handle = nullptr;
  const REGSAM view_flag = ViewFlag(view);
  // Enumerating the subkeys and reading their values is all that is done: no write right.
  if (RegOpenKeyExA(RootKey(root), which == OdbcKey::kDataSources ? kDataSourceKey : kDriverKey, 0,
                    KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | view_flag,
                    &handle) != ERROR_SUCCESS) {
    return false;
  }
  key_ = std::make_unique<OpenKey>(OpenKey{handle, view_flag});
  return true;
}

bool WRegistryKey::EnumerateSubKey(std::size_t index, std::string& name) const {
  name.clear();
  // A larger index would wrap in the cast to DWORD: 4294967296 would become 0 and start the list
  // again.
  if (!key_ || index > MAXDWORD) return false;
  char buffer[kSubKeyBufferSize];
  // Goes in as the buffer's size with the NUL and comes back as the name's length without it.
  DWORD length = kSubKeyBufferSize;
  if (RegEnumKeyExA(key_->handle, static_cast<DWORD>(index), buffer, &length, nullptr, nullptr,
                    nullptr, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  name.assign(buffer, length);
  return true;
}

bool WRegistryKey::HasSubKey(const std::string& name) const {
  // RegOpenKeyExA with an empty name opens the key itself again, which would pass for a subkey
  // found.
  if (!key_ || name.empty()) return false;
  HKEY subkey = nullptr;
  if (RegOpenKeyExA(key_->handle, name.c_str(), 0, KEY_QUERY_VALUE | key_->view, &subkey) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(subkey);
  return true;
}

bool WRegistryKey::ReadSubKeyString(const std::string& subkey, const std::string& value_name,
                                    std::string& value) const {
  value.clear();
  // With an empty subkey RegGetValueA would read the value from the ODBC key itself.
  if (!key_ || subkey.empty()) return false;
  // RegGetValueA checks the type and always ends the text with its NUL; REG_EXPAND_SZ is taken
  // as written.
  constexpr DWORD kStringTypes = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD size = 0;
  if (RegGetValueA(key_->handle, subkey.c_str(), value_name.c_str(), kStringTypes, nullptr, nullptr,
                   &size) != ERROR_SUCCESS) {
    return false;
  }
  // The value may grow between the calls: ask again with the size then named.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // On ERROR_MORE_DATA size holds the bytes now needed. If 6 were named first, the buffer has 7;
    // a value grown to 10 sets size to 10, and the next round offers 11.
    std::vector<char> buffer(size + 1);
    size = static_cast<DWORD>(buffer.size());
    const LSTATUS status = RegGetValueA(key_->handle, subkey.c_str(), value_name.c_str(),
                                        kStringTypes, nullptr, buffer.data(), &size);
    if (status == ERROR_SUCCESS) {
      // Copies up to the first NUL, so neither the terminator nor the spare byte gets into value.
      value.assign(buffer.data());
      return true;
    }
    if (status != ERROR_MORE_DATA) return false;
  }
  return false;
}

void WRegistryKey::Close() {
  if (!key_) return;
  RegCloseKey(key_->handle);
  key_.reset();
}

}  // namespace quastor::db
