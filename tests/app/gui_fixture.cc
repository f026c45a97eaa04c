#include "gui_fixture.h"

#include "app/message_box.h"

#include <QDir>
#include <QFile>

namespace quastor::test {
namespace {

void WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
  file.write(content);
}

}  // namespace

MessageRecorder::MessageRecorder() {
  app::SetMessageOperation(
      [this](QWidget* owner, unsigned style, const QString& caption, const QString& text) {
        messages_.push_back({owner, style, caption, text});
        return app::kIdOk;
      });
}

MessageRecorder::~MessageRecorder() { app::SetMessageOperation({}); }

GuiSandbox& GuiSandbox::Instance() {
  static GuiSandbox sandbox;
  return sandbox;
}

GuiSandbox::GuiSandbox() {
  if (!root_.isValid()) qFatal("no temporary folder");
  QDir().mkpath(home() + "/.config");
  QDir().mkpath(root_.path() + "/odbc");
  // A German desktop folder, named as the XDG user directories name it.
  WriteFile(home() + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  WriteFile(root_.path() + "/odbc/odbcinst.ini", "");
  WriteFile(root_.path() + "/odbc/odbc.ini", "");
  WriteFile(root_.path() + "/user-odbc.ini", "");
  qputenv("HOME", home().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home() + "/.config").toLocal8Bit());
  qputenv("ODBCSYSINI", (root_.path() + "/odbc").toLocal8Bit());
  qputenv("ODBCINI", (root_.path() + "/user-odbc.ini").toLocal8Bit());
  SetDesktopExists(true);
}

void GuiSandbox::WriteUserOdbcIni(const QByteArray& content) const {
  WriteFile(root_.path() + "/user-odbc.ini", content);
}

void GuiSandbox::SetDesktopExists(bool exists) const {
  if (exists) {
    QDir().mkpath(desktop());
  } else {
    QDir(desktop()).removeRecursively();
  }
}

}  // namespace quastor::test
