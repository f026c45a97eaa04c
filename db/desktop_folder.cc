#include "desktop_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>

namespace quastor::db {

bool GetDesktopFolder(char (&buffer)[kMaxPath]) {
  const QString location = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (location.isEmpty()) return false;
  // Without $HOME Qt answers "//Desktop".
  const QString path = QDir::cleanPath(location);
  if (!QFileInfo(path).isDir()) return false;
  const QByteArray bytes = QFile::encodeName(path);
  if (bytes.size() + 1 > static_cast<qsizetype>(kMaxPath)) return false;
  std::memcpy(buffer, bytes.constData(), bytes.size());
  buffer[bytes.size()] = '\0';
  return true;
}

}  // namespace quastor::db
