/*
 * Hashes bytes to lowercase hex with OpenSSL and replaces a file through a temporary one, so that
 * a failed write leaves the target as it was.
 */
#include "bench/plain_file.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>

namespace quastor::bench {

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0F]);
  }
  return hex;
}

bool WriteSyncedThenRename(const std::string& temporary, const std::string& path,
                           const std::function<bool(const ChunkWriter&)>& produce) {
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = produce([file](std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  });
  // fsync sees only what has left stdio's buffer, so fflush must come first.
  ok = ok && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  // fclose stands left of && so that the stream is closed after a failure too.
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

}  // namespace quastor::bench
