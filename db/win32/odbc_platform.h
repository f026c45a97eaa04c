#pragma once

// The ODBC headers of the Windows SDK build on windows.h's types.
#include <windows.h>
