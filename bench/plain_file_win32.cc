/*
 * Hashes bytes with CNG and replaces a file through the Win32 file calls. Md5Hex gives 32
 * lowercase hex digits, or an empty string as soon as one CNG call fails. WriteSyncedThenRename
 * hands the producer a writer on a temporary file, then flushes, closes and moves it; after a
 * failure it still closes the file, then deletes it.
 */
#include "bench/plain_file.h"

// windows.h first: bcrypt.h needs its types.
#include <windows.h>

#include <bcrypt.h>

namespace quastor::bench {
namespace {

// The CNG handles of one MD5, closed in reverse order.
struct Md5Handles {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  Md5Handles() = default;
  Md5Handles(const Md5Handles&) = delete;
  Md5Handles& operator=(const Md5Handles&) = delete;
  ~Md5Handles() {
    // The hash was made from the provider, so it goes first; a handle that is still null is
    // skipped.
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

// Success and informational codes are zero or above; warnings and errors are negative.
bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  Md5Handles h;
  unsigned char digest[16];
  if (!Succeeded(BCryptOpenAlgorithmProvider(&h.algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0)) ||
      !Succeeded(BCryptCreateHash(h.algorithm, &h.hash, nullptr, 0, nullptr, 0, 0))) {
    return "";
  }
  // One call per 1 GiB at most: the length is a ULONG.
  while (!bytes.empty()) {
    // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB.
    const ULONG piece = bytes.size() < (1UL << 30) ? static_cast<ULONG>(bytes.size()) : 1UL << 30;
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    if (!Succeeded(BCryptHashData(h.hash, data, piece, 0))) return "";
    bytes.remove_prefix(piece);
  }
  if (!Succeeded(BCryptFinishHash(h.hash, digest, sizeof digest, 0))) return "";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : digest) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

bool WriteSyncedThenRename(const std::string& temporary, const std::string& path,
                           const std::function<bool(const ChunkWriter&)>& produce) {
  const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = produce([file](std::string_view bytes) {
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  });
  ok = ok && FlushFileBuffers(file);
  // CloseHandle stands left of && so that it runs after a failure too. The move needs the handle
  // closed, since the file was opened with share mode 0.
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExA(temporary.c_str(), path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}

}  // namespace quastor::bench
