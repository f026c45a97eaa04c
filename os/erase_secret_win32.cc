/*
 * Clears through SecureZeroMemory; `size` counts bytes, not wide characters.
 */
#include "erase_secret.h"

#include <windows.h>

namespace quastor::os {

void EraseSecret(void* data, std::size_t size) { SecureZeroMemory(data, size); }

}  // namespace quastor::os
