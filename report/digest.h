#pragma once

#include <cstddef>

namespace quastor::report {

// Fills `buffer` with the 32 lower-case hexadecimal digits of the MD5 digest of the byte range
// and a terminating NUL.
void DigestToHex(const unsigned char* first, std::size_t length, char (&buffer)[33]);

}  // namespace quastor::report
