#pragma once

#include <array>
#include <cstddef>

namespace quastor::report {

using Md5Digest = std::array<unsigned char, 16>;

// The MD5 digest (RFC 1321) of the byte range, by Quastor's own code on every platform: the
// programs that write reports and the checker that reads them share one implementation, and no
// system crypto policy can switch it off (the digest is a checksum of the file, not a security
// function). It cannot fail.
Md5Digest ComputeMd5(const unsigned char* first, std::size_t length);

}  // namespace quastor::report
