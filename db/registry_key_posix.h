#pragma once

// The odbc.ini files that stand in for the registry on Linux (registry_key_posix.cc).

#include "registry_key.h"

#include <optional>
#include <string>
#include <vector>

namespace quastor::db {

// The two places the ODBC configuration keeps its data sources: the system's odbc.ini
// ($ODBCSYSINI/odbc.ini, else /etc/odbc.ini) and the user's ($ODBCINI, else .odbc.ini in the
// home folder of the user's passwd entry), the same files the driver manager reads. A root's
// key opens when its file can be read; its subkeys are the file's section names in file order.
std::string OdbcIniPath(RegistryRoot root);
// The drivers' file: odbcinst.ini in $ODBCSYSINI, else in /etc.
std::string OdbcInstIniPath();

// The data source names that the driver manager lists from an odbc.ini text, in file order
// (its rules, found by trying them on it): a line opens a section when its first non-blank
// character is '['; the name runs to the first ']' or the end of the line, blanks around it
// trimmed. Before the first section only blank and comment (';', '#') lines may stand, and the
// first section must open in the first column: otherwise the file lists nothing. A section with
// an empty name ends the list; "ODBC Data Sources" (any case) is not listed. Lines are read in
// pieces of 999 bytes, each up to its first NUL.
std::vector<std::string> OdbcIniSectionNames(const std::string& text);

// The value of `key` in the first section named `section` of an ini text, both names compared
// without regard to the case of ASCII letters: the text after the first '=' of the key's line,
// blanks around it trimmed. Nullopt when the section or the key is missing.
std::optional<std::string> OdbcIniValue(const std::string& text, const std::string& section,
                                        const std::string& key);

}  // namespace quastor::db
