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

// The data source names that the driver manager lists from an odbc.ini text, in file order
// (its rules, found by trying them on it): a line opens a section when its first non-blank
// character is '['; the name runs to the first ']' or the end of the line, blanks around it
// trimmed. Before the first section only blank and comment (';', '#') lines may stand, and the
// first section must open in the first column: otherwise the file lists nothing. A section with
// an empty name ends the list; "ODBC Data Sources" (any case) is not listed. Lines are read in
// pieces of 999 bytes, each up to its first NUL.
std::vector<std::string> OdbcIniSectionNames(const std::string& text);

}  // namespace quastor::db
