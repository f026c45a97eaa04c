#include "report/md5.h"

#include "report/md5_stream.h"

namespace quastor::report {

// Quastor's own RFC 1321 code: the system's crypto library may have MD5 switched off by policy.
bool ComputeMd5(const unsigned char* first, std::size_t length, Md5Digest& digest) {
  Md5Stream stream;
  stream.Update(first, length);
  digest = stream.Finish();
  return true;
}

}  // namespace quastor::report
