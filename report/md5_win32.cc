#include "report/md5.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <bcrypt.h>

#include <limits>
#include <memory>

namespace quastor::report {
namespace {

struct AlgorithmCloser {
  void operator()(BCRYPT_ALG_HANDLE algorithm) const noexcept {
    BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};
struct HashDestroyer {
  void operator()(BCRYPT_HASH_HANDLE hash) const noexcept { BCryptDestroyHash(hash); }
};
using Algorithm = std::unique_ptr<void, AlgorithmCloser>;
using Hash = std::unique_ptr<void, HashDestroyer>;

bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

// Windows' CNG: every call checked, and a failure is a failed digest, never a made-up one.
bool ComputeMd5(const unsigned char* first, std::size_t length, Md5Digest& digest) {
  BCRYPT_ALG_HANDLE algorithm_handle = nullptr;
  if (!Succeeded(
          BCryptOpenAlgorithmProvider(&algorithm_handle, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
    return false;
  }
  const Algorithm algorithm(algorithm_handle);
  BCRYPT_HASH_HANDLE hash_handle = nullptr;
  if (!Succeeded(BCryptCreateHash(algorithm.get(), &hash_handle, nullptr, 0, nullptr, 0, 0))) {
    return false;
  }
  const Hash hash(hash_handle);
  // CNG takes a non-const pointer but does not write through it, and at most 4 GB a call.
  constexpr std::size_t kMaxPiece = std::numeric_limits<ULONG>::max();
  do {
    const std::size_t piece = length < kMaxPiece ? length : kMaxPiece;
    if (!Succeeded(
            BCryptHashData(hash.get(), const_cast<PUCHAR>(first), static_cast<ULONG>(piece), 0))) {
      return false;
    }
    first += piece;
    length -= piece;
  } while (length > 0);
  Md5Digest result;
  if (!Succeeded(
          BCryptFinishHash(hash.get(), result.data(), static_cast<ULONG>(result.size()), 0))) {
    return false;
  }
  digest = result;
  return true;
}

}  // namespace quastor::report
