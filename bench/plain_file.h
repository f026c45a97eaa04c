// What the plain ODBC loop takes from its platform: the system's own MD5 and a file written
// the way Quastor writes its report (a temporary file, synced to disk, renamed over the old).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quastor::bench {

// The 32 lower-case hex digits of the MD5 of `bytes` (OpenSSL on Linux, CNG on Windows).
std::string Md5Hex(std::string_view bytes);

using ChunkWriter = std::function<bool(std::string_view)>;

// The bytes that `produce` hands to its writer go into `temporary`, which is synced to disk and
// renamed over `path`; false and no temporary file left when a step fails.
bool WriteSyncedThenRename(const std::string& temporary, const std::string& path,
                           const std::function<bool(const ChunkWriter&)>& produce);

}  // namespace quastor::bench
