// The connect in UTF-16 (SQLDriverConnectW): the driver manager and the driver convert the text
// for their server, so a password with a character outside the ANSI code page, or one that a
// UTF-8 server stores differently from its ANSI bytes ("hasło" under code page 1250), logs in.
// Through SQLDriverConnect the ANSI bytes reached the server unchanged and were refused, and a
// character the code page lacks could not be sent at all. Only a driver manager without the wide
// entry point still gets the ANSI connect, with that limit.
#include "driver_connect.h"

#include "os/encoded_text_win32.h"
#include "os/erase_secret.h"
#include "transaction.h"

#include <windows.h>

#include <optional>

namespace quastor::db {
namespace {

constexpr std::string_view kNotInCodePage =
    "the user name or the password holds a character that the ANSI code page lacks, and the "
    "driver manager has no SQLDriverConnectW";

bool ConnectWide(const OdbcApi& api, OdbcCallRecord& record, const ConnectRequest& request) {
  constexpr SQLSMALLINT kCompletedSize = 1024;
  // The name as listed in the ANSI code page, the rest UTF-8; ';', '{' and '}' are single bytes
  // in UTF-8, so the quoting holds for the wide text as it does for the bytes.
  const os::ConnectText data_source = os::AnsiToConnectText(request.data_source);
  std::optional<os::WideSecret> connect_string = os::ConnectSecretToWide(os::ConnectSecret(
      BuildConnectString(request.user.view(), request.password.view(), data_source.view())));
  if (!connect_string) {
    // Connect text from the boxes is UTF-8 by WideToConnectText; other bytes are refused, not
    // guessed at.
    RecordFailure(record, kOdbcEntryPoint<&OdbcApi::DriverConnectW>.name,
                  "the connect string cannot be converted to UTF-16");
    return false;
  }
  // What the driver says comes through SQLError in the ANSI code page: the password is hidden
  // in that form (UTF-8 when the code page cannot hold it, so that something is hidden).
  const std::optional<os::AnsiSecret> ansi_password = os::ConnectSecretToAnsi(request.password);
  const std::string_view hidden = ansi_password ? ansi_password->view() : request.password.view();
  SQLWCHAR completed[kCompletedSize] = {};
  const SQLRETURN rc = CallOdbcHiding<&OdbcApi::DriverConnectW>(
      hidden, api, record, request.connection, request.owner_window,
      reinterpret_cast<SQLWCHAR*>(connect_string->data()), SQLSMALLINT{SQL_NTS}, completed,
      kCompletedSize, static_cast<SQLSMALLINT*>(nullptr), request.completion);
  // The completed string carries the password too.
  os::EraseSecret(completed, sizeof completed);
  return Succeeded(rc);
}

}  // namespace

bool ConnectDriver(const OdbcApi& api, OdbcCallRecord& record, const ConnectRequest& request) {
  if (api.DriverConnectW != nullptr) return ConnectWide(api, record, request);
  const std::optional<os::AnsiText> user = os::ConnectTextToAnsi(request.user);
  const std::optional<os::AnsiSecret> password = os::ConnectSecretToAnsi(request.password);
  if (!user || !password) {
    // Never sent in a changed form: it fails as a wrong password does, without the driver.
    RecordFailure(record, kOdbcEntryPoint<&OdbcApi::DriverConnect>.name,
                  std::string(kNotInCodePage));
    return false;
  }
  return ConnectDriverAnsi(api, record, request, *user, *password);
}

}  // namespace quastor::db
