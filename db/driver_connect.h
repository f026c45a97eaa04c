#pragma once

// The one connect call of WODBCTransaction, one implementation per platform:
// driver_connect_posix.cc hands the connect string to SQLDriverConnect in the locale's character
// set; driver_connect_win32.cc to SQLDriverConnectW in UTF-16, so that the driver manager and
// the driver convert it for their server, and only without that entry point to SQLDriverConnect
// in the ANSI code page.

#include "odbc_call.h"
#include "odbc_driver.h"
#include "os/encoded_text.h"

#include <string_view>

namespace quastor::db {

// What the connect is given: the data source name as the driver manager or the registry listed
// it.
struct ConnectRequest {
  SQLHDBC connection = SQL_NULL_HDBC;
  SQLHWND owner_window = nullptr;
  const os::ConnectText& user;
  const os::ConnectSecret& password;
  const os::AnsiText& data_source;
  SQLUSMALLINT completion = SQL_DRIVER_NOPROMPT;
};

// Connects with "UID=..;PWD=..;DSN=..;" (BuildConnectString); the call is recorded in `record`,
// never with the password in what the driver said. Every copy of the connect string, and of
// what the driver completed it to, is erased before this returns.
bool ConnectDriver(const OdbcApi& api, OdbcCallRecord& record, const ConnectRequest& request);

// SQLDriverConnect (the ANSI entry point) with user and password in the ANSI code page (on
// Linux the locale's character set, which connect text is there): the part both platforms
// share.
bool ConnectDriverAnsi(const OdbcApi& api, OdbcCallRecord& record, const ConnectRequest& request,
                       const os::AnsiText& user, const os::AnsiSecret& password);

}  // namespace quastor::db
