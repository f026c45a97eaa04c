#pragma once

#include "report/md5.h"

#include <cstddef>
#include <cstdint>

namespace quastor::report {

// MD5 (RFC 1321) fed piece by piece, in plain C++ on every platform: a reader that digests a file
// of any size as it streams by, and that may copy the state to try a second ending (a value type,
// so a copy is the whole state).
class Md5Stream {
 public:
  void Update(const unsigned char* first, std::size_t length);
  // The digest of everything fed so far; the stream itself is left as it was.
  Md5Digest Finish() const;

 private:
  void Block(const unsigned char* block);

  std::uint32_t a_ = 0x67452301, b_ = 0xefcdab89, c_ = 0x98badcfe, d_ = 0x10325476;
  std::uint64_t length_ = 0;
  unsigned char pending_[64] = {};  // the bytes of an incomplete block
  std::size_t pending_size_ = 0;
};

}  // namespace quastor::report
