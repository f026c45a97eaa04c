/*
 * Turns registry findings already gathered into the hand-over decision, without reading the
 * registry itself.
 */
#include "odbc_worlds.h"

namespace quastor::db {

bool MustHandOverTo32Bit(const BrimselRegistration& found) {
  if (!found.program_is_64_bit) return false;
  if (found.user) return found.user_driver_32 && !found.user_driver_64;
  return found.machine_32 && !found.machine_64;
}

}  // namespace quastor::db
