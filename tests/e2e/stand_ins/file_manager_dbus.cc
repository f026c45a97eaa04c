// A stand-in file manager on the session bus: owns org.freedesktop.FileManager1 as a desktop's
// file manager does, and records each ShowItems call's URIs, one a line, in the file named by
// $QUASTOR_TEST_SHOWN_RECORD. Prints "ready" once it owns the name. With
// $QUASTOR_TEST_FILE_MANAGER_SILENT not empty it records the call and never answers it, as a
// file manager that hangs.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QFile>
#include <QObject>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

class FileManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public slots:
  void ShowItems(const QStringList& uris, const QString& /*startup_id*/) {
    // The reply is then left to this program, which never sends it.
    const char* silent = std::getenv("QUASTOR_TEST_FILE_MANAGER_SILENT");
    if (silent != nullptr && *silent != '\0') setDelayedReply(true);
    QFile record(QString::fromLocal8Bit(std::getenv("QUASTOR_TEST_SHOWN_RECORD")));
    if (!record.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    for (const QString& uri : uris) record.write(uri.toUtf8() + '\n');
  }
};

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  FileManager file_manager;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject("/org/freedesktop/FileManager1", &file_manager,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService("org.freedesktop.FileManager1")) {
    std::fprintf(stderr, "file_manager_dbus: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  return application.exec();
}

#include "file_manager_dbus.moc"
