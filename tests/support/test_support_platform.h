#pragma once

// What test_support.cc asks of the platform file (test_support_posix.cc or test_support_win32.cc).

#include <string>
#include <utility>
#include <vector>

namespace quastor::test::platform {

// Keeps the names of test programs that run at the same time apart.
long ProcessId();

// A path as the host names it (the scripts, the ODBC drivers) as this process opens it.
std::string LocalPath(const std::string& host_path);

// Keys that every PostgreSQL data source of the tests gets here: on Windows the client encoding
// of the ANSI code page, which psqlODBC on a real Windows asks the server for (the host's driver
// under Wine would hand over UTF-8, which no Windows does); none on Linux, where the driver asks
// for the locale's character set by itself.
std::vector<std::pair<std::string, std::string>> PostgresClientKeys();

}  // namespace quastor::test::platform
