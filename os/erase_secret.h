#pragma once

#include <cstddef>

namespace quastor::os {

// Overwrites memory that held a password with zeros, in a way the compiler may not leave out
// as a dead store. One implementation per platform (explicit_bzero / SecureZeroMemory).
void EraseSecret(void* data, std::size_t size);

}  // namespace quastor::os
