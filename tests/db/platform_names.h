#pragma once

// Library names that take the driver manager's loading path to its failures, per platform
// (platform_names_posix.cc, platform_names_win32.cc).

namespace quastor::test {

// A driver manager library that does not exist, and words the loader's message must hold.
extern const char kMissingDriverManager[];
extern const char kMissingDriverManagerMessage[];
// A library of the system that loads but has none of the ODBC entry points.
extern const char kLibraryWithoutOdbc[];
// How the message for a missing driver manager names it.
extern const char kDriverManagerShownName[];

}  // namespace quastor::test
