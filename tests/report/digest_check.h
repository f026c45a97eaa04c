#pragma once

// The digest checks that the report tests of both platforms share: DigestToHex's 33 bytes as
// one string, and the test suite of RFC 1321 (appendix A.5).

#include "report/digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace quastor::report::test_digest {

// The 32 hex digits and the terminator, as DigestToHex wrote them.
inline std::string Digest(std::string_view bytes) {
  char buffer[33];
  std::fill(std::begin(buffer), std::end(buffer), 'X');
  DigestToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), buffer);
  return std::string(buffer, sizeof buffer);
}

inline void ExpectRfc1321TestSuite() {
  struct Row {
    std::string_view input;
    std::string_view digest;
  };
  const Row rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Digest(row.input), std::string(row.digest) + '\0') << "input: " << row.input;
  }
}

}  // namespace quastor::report::test_digest
