// unixODBC takes the connect string in the locale's character set, which is what connect text
// is on Linux (os/text.h): it goes to SQLDriverConnect as it is.
#include "driver_connect.h"

namespace quastor::db {

bool ConnectDriver(const OdbcApi& api, OdbcCallRecord& record, const ConnectRequest& request) {
  return ConnectDriverAnsi(api, record, request, request.user, request.password);
}

}  // namespace quastor::db
