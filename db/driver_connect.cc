#include "driver_connect.h"

#include "os/erase_secret.h"
#include "transaction.h"

namespace quastor::db {

bool ConnectDriverAnsi(const OdbcApi& api, OdbcCallRecord& record, const ConnectRequest& request,
                       const os::AnsiText& user, const os::AnsiSecret& password) {
  constexpr SQLSMALLINT kCompletedSize = 1024;
  os::Secret connect_string =
      BuildConnectString(user.view(), password.view(), request.data_source.view());
  SQLCHAR completed[kCompletedSize] = {};
  // The driver's words are kept, but never a password that a driver might quote in them.
  const SQLRETURN rc = CallOdbcHiding<&OdbcApi::DriverConnect>(
      password.view(), api, record, request.connection, request.owner_window,
      reinterpret_cast<SQLCHAR*>(connect_string.data()), SQLSMALLINT{SQL_NTS}, completed,
      kCompletedSize, static_cast<SQLSMALLINT*>(nullptr), request.completion);
  // The completed string carries the password too; the connect string erases itself.
  os::EraseSecret(completed, sizeof completed);
  return Succeeded(rc);
}

}  // namespace quastor::db
