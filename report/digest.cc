#include "report/digest.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace quastor::report {
namespace {

struct EvpMdCtxDeleter {
  void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, EvpMdCtxDeleter>;

constexpr int kMd5Length = 16;

bool ComputeMd5(const unsigned char* first, std::size_t length,
                unsigned char (&digest)[EVP_MAX_MD_SIZE]) {
  const EvpMdCtxPtr context(EVP_MD_CTX_new());
  unsigned int digest_length = 0;
  return context != nullptr && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1 &&
         EVP_DigestUpdate(context.get(), first, length) == 1 &&
         EVP_DigestFinal_ex(context.get(), digest, &digest_length) == 1 &&
         digest_length == kMd5Length;
}

}  // namespace

void DigestToHex(const unsigned char* first, std::size_t length, char (&buffer)[33]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  unsigned char digest[EVP_MAX_MD_SIZE];
  if (!ComputeMd5(first, length, digest)) {
    // Cannot happen with the default provider (MD5 over memory only fails when OpenSSL is out
    // of memory or MD5 is disabled), but the caller relies on a complete line of digits, never
    // on leftovers in the buffer.
    std::memset(buffer, '0', 32);
    buffer[32] = '\0';
    return;
  }
  for (int i = 0; i < kMd5Length; ++i) {
    buffer[2 * i] = kDigits[digest[i] >> 4];
    buffer[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  buffer[32] = '\0';
}

}  // namespace quastor::report
