#pragma once

// What test_support.cc asks of the platform file (test_support_posix.cc or test_support_win32.cc).

#include <string>

namespace quastor::test::platform {

// Keeps the names of test programs that run at the same time apart.
long ProcessId();

// A path as the host names it (the scripts, the ODBC drivers) as this process opens it.
std::string LocalPath(const std::string& host_path);

}  // namespace quastor::test::platform
