#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace quastor::db {

// The two roots below which the ODBC configuration keeps its data sources: the machine's and
// the user's. On Windows HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER; on Linux the system's and
// the user's odbc.ini (registry_key_posix.h).
enum class RegistryRoot { kLocalMachine, kCurrentUser };

// Which view of the registry to read. 64-bit Windows keeps two ODBC worlds: a 64-bit process
// sees the 32-bit programs' machine keys under WOW6432Node. kOwn is the view of the running
// program; k64Bit and k32Bit name one explicitly (KEY_WOW64_64KEY, KEY_WOW64_32KEY). Linux has
// one ODBC world: every view reads the same files.
enum class RegistryView { kOwn, k64Bit, k32Bit };

// The two ODBC keys: "Software\ODBC\ODBC.INI", the data sources, and
// "Software\ODBC\ODBCINST.INI", the installed drivers (on Linux odbc.ini and odbcinst.ini).
enum class OdbcKey { kDataSources, kDrivers };

// An ODBC key of one root, opened for enumerating its subkeys (the data source or driver names)
// and reading their string values. One implementation per platform (registry_key_posix.cc,
// registry_key_win32.cc).
class WRegistryKey {
 public:
  WRegistryKey();
  ~WRegistryKey();
  WRegistryKey(const WRegistryKey&) = delete;
  WRegistryKey& operator=(const WRegistryKey&) = delete;

  // True when the root's data-source key can be opened for enumeration; closes a key held
  // before.
  bool Open(RegistryRoot root) { return Open(root, RegistryView::kOwn, OdbcKey::kDataSources); }
  // The same for the key `which` in the registry view `view`.
  bool Open(RegistryRoot root, RegistryView view, OdbcKey which);
  // The subkey name at `index` into `name`; false after the last one (and `name` empty), or
  // when no key is held, or when the name does not fit a 261-byte buffer with its NUL.
  bool EnumerateSubKey(std::size_t index, std::string& name) const;
  // True when the key has a subkey of that name, in any case of its ASCII letters.
  bool HasSubKey(const std::string& name) const;
  // The string value `value_name` of the subkey `subkey` into `value`; false (and `value`
  // empty) when there is no such subkey or value, or it is no string.
  bool ReadSubKeyString(const std::string& subkey, const std::string& value_name,
                        std::string& value) const;
  void Close();
  bool IsOpen() const { return key_ != nullptr; }

 private:
  struct OpenKey;  // the platform's handle
  std::unique_ptr<OpenKey> key_;
};

// The subkey buffer of the enumeration: a name and its NUL.
inline constexpr std::size_t kSubKeyBufferSize = 261;

}  // namespace quastor::db
