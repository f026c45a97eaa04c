#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace quastor::db {

// The two roots below which the ODBC configuration keeps its data sources: the machine's and
// the user's. On Windows HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER; on Linux the system's and
// the user's odbc.ini (registry_key_posix.h).
enum class RegistryRoot { kLocalMachine, kCurrentUser };

// The data-source key "Software\ODBC\ODBC.INI" of one root, opened for enumerating its subkeys
// (the data source names). One implementation per platform (registry_key_posix.cc,
// registry_key_win32.cc).
class WRegistryKey {
 public:
  WRegistryKey();
  ~WRegistryKey();
  WRegistryKey(const WRegistryKey&) = delete;
  WRegistryKey& operator=(const WRegistryKey&) = delete;

  // True when the root's key can be opened for enumeration; closes a key held before.
  bool Open(RegistryRoot root);
  // The subkey name at `index` into `name`; false after the last one (and `name` empty), or
  // when no key is held, or when the name does not fit a 261-byte buffer with its NUL.
  bool EnumerateSubKey(std::size_t index, std::string& name) const;
  void Close();
  bool IsOpen() const { return key_ != nullptr; }

 private:
  struct OpenKey;  // the platform's handle
  std::unique_ptr<OpenKey> key_;
};

// The subkey buffer of the enumeration: a name and its NUL.
inline constexpr std::size_t kSubKeyBufferSize = 261;

}  // namespace quastor::db
