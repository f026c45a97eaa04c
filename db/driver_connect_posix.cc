// unixODBC takes the connect string in the locale's character set, which is what connect text
// is on Linux (os/encoded_text.h): it goes to SQLDriverConnect as it is.
#include "driver_connect.h"

namespace quastor::db {

bool ConnectDriver(const OdbcApi& api, OdbcCallRecord& record, const ConnectRequest& request) {
  // Never refused here: connect text and the locale's bytes are the same.
  const std::optional<os::AnsiText> user = os::ConnectTextToAnsi(request.user);
  const std::optional<os::AnsiSecret> password = os::ConnectSecretToAnsi(request.password);
  return ConnectDriverAnsi(api, record, request, user.value_or(os::AnsiText()), *password);
}

}  // namespace quastor::db
