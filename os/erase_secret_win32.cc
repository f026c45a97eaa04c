#include "erase_secret.h"

#include <windows.h>

namespace quastor::db {

void EraseSecret(void* data, std::size_t size) { SecureZeroMemory(data, size); }

}  // namespace quastor::db
