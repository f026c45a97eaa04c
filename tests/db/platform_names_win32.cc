#include "tests/db/platform_names.h"

namespace quastor::test {

const char kMissingDriverManager[] = "quastor-no-such-odbc.dll";
// Looked for in the system folder, by its full path, and nowhere else.
const char kMissingDriverManagerMessage[] = "\\system32\\quastor-no-such-odbc.dll: ";
const char kLibraryWithoutOdbc[] = "version.dll";
const char kDriverManagerShownName[] = "ODBC32.DLL";

}  // namespace quastor::test
