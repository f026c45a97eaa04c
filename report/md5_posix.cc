#include "report/md5.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

#include <algorithm>
#include <limits>

namespace quastor::report {

// Qt Core carries its own MD5; OpenSSL's would fail where the system policy refuses MD5.
bool ComputeMd5(const unsigned char* first, std::size_t length, Md5Digest& digest) {
  if (length > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) return false;
  const QByteArray result = QCryptographicHash::hash(
      QByteArrayView(first, static_cast<qsizetype>(length)), QCryptographicHash::Md5);
  if (result.size() != static_cast<qsizetype>(digest.size())) return false;
  std::copy(result.begin(), result.end(), digest.begin());
  return true;
}

}  // namespace quastor::report
