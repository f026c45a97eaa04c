/*
 * Writes the MD5 digest of a byte range as 32 lower-case hex digits, high half of each byte first,
 * then a closing NUL.
 */
#include "report/digest.h"

#include "report/md5.h"

namespace quastor::report {

void DigestToHex(const unsigned char* first, std::size_t length, char (&buffer)[33]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const Md5Digest digest = ComputeMd5(first, length);
  for (std::size_t i = 0; i < digest.size(); ++i) {
    buffer[2 * i] = kDigits[digest[i] >> 4];
    buffer[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  buffer[32] = '\0';
}

}  // namespace quastor::report
