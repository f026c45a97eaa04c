#pragma once

#include <string>

namespace quastor::db {

class WODBCTransaction;

inline constexpr const char kDataSourceCandidate1[] = "brimsel.db";
inline constexpr const char kDataSourceCandidate2[] = "brimseln";
inline constexpr const char kNotFound[] = "nixofund";

// True when an already lower-cased name is exactly one of the two candidates.
bool MatchesCandidate(const std::string& lowered_name);

// Walks the driver manager's data-source list until a lower-cased name matches. Returns the
// lower-cased name where the walk ended: the match, or the last name listed (empty when the
// list could not be read at all). After the first name the rest of the list is taken in one
// call where the platform offers one (ListDataSourcesAtOnce) and it starts with the same name;
// otherwise the walk goes on name by name.
// `listed`, when given, receives the name where the walk ended as the driver manager listed it:
// that is the name to connect with, since the driver manager's own case-insensitive lookup
// follows the locale (under tr_TR "brimseln" does not find "BRIMSELN").
std::string FindDataSourceInDriverManager(WODBCTransaction& transaction,
                                          std::string* listed = nullptr);

// Searches the section names of the system's, then the user's odbc.ini; the first matching
// name in lower case, or "nixofund". `listed`, when given, receives the match as the file or
// the registry spells it (empty when nothing matched).
std::string FindDataSourceInRegistry(std::string* listed = nullptr);

}  // namespace quastor::db
