#pragma once

// The ODBC headers as the platform needs them (odbc_platform.h, chosen by CMake from db/posix/
// or db/win32/): on Windows their types come from windows.h, which must come first.

#include "odbc_platform.h"

#include <sql.h>
#include <sqlext.h>
