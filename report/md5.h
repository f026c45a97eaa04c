#pragma once

#include <array>
#include <cstddef>

namespace quastor::report {

using Md5Digest = std::array<unsigned char, 16>;

// The MD5 digest (RFC 1321) of the byte range. The digest is the report file's checksum, not
// a security function, so the implementation is one that no system crypto policy can switch
// off. `digest` is replaced only on success; false when the digest cannot be computed.
bool ComputeMd5(const unsigned char* first, std::size_t length, Md5Digest& digest);

}  // namespace quastor::report
