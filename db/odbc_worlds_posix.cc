#include "odbc_worlds.h"

namespace quastor::db {

// unixODBC has one set of data sources and drivers for every program.
bool BrimselDataSourceNeeds32BitProgram() { return false; }

}  // namespace quastor::db
