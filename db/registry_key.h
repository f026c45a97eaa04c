#pragma once

#include <string>
#include <vector>

namespace quastor::db {

// The two places the ODBC configuration keeps its data sources: the system's odbc.ini
// ($ODBCSYSINI/odbc.ini, else /etc/odbc.ini) and the user's ($ODBCINI, else .odbc.ini in the
// home folder of the user's passwd entry), the same files the driver manager reads.
enum class RegistryRoot { kLocalMachine, kCurrentUser };

std::string OdbcIniPath(RegistryRoot root);

// The data-source key of one root, read like a registry key: the subkeys are the section names
// of the odbc.ini file, in file order.
class WRegistryKey {
 public:
  // True when the root's odbc.ini can be read; closes a key held before.
  bool Open(RegistryRoot root);
  // The subkey name at `index` into `name`; false after the last one (and `name` empty), or
  // when no key is held, or when the name does not fit a 261-byte buffer with its NUL.
  bool EnumerateSubKey(std::size_t index, std::string& name) const;
  void Close();
  bool IsOpen() const { return open_; }

 private:
  bool open_ = false;
  std::vector<std::string> subkeys_;
};

// The section names of an odbc.ini text, in order: lines whose first non-blank character is
// '[', up to the next ']' (a line without ']' names no section), blanks around the name
// trimmed as the driver manager trims them.
std::vector<std::string> OdbcIniSectionNames(const std::string& text);

}  // namespace quastor::db
