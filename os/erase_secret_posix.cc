/*
 * Leaves the clearing to the C library's explicit_bzero; size 0 writes nothing.
 */
#include "erase_secret.h"

#include <cstring>

namespace quastor::os {

void EraseSecret(void* data, std::size_t size) { explicit_bzero(data, size); }

}  // namespace quastor::os
