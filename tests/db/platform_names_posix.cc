/*
 * Linux library names for the loading failures; the expected message follows the wording of
 * glibc's loader.
 */
#include "tests/db/platform_names.h"

namespace quastor::test {

const char kMissingDriverManager[] = "libquastor-no-such-odbc.so.2";
const char kMissingDriverManagerMessage[] =
    "libquastor-no-such-odbc.so.2: cannot open shared object file";
const char kLibraryWithoutOdbc[] = "libm.so.6";
const char kDriverManagerShownName[] = "unixODBC, libodbc.so.2";

}  // namespace quastor::test
