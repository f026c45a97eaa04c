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
  // A German desktop folder, named as the XDG user directories name it.
  WriteFile(home() + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  qputenv("HOME", home().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home() + "/.config").toLocal8Bit());
  OdbcSandbox::Instance().WriteSystemIni({});
  SetDesktopExists(true);
}

void GuiSandbox::WriteUserOdbcIni(const std::vector<DsnSection>& sections) const {
  if (!OdbcSandbox::Instance().WriteUserIni(sections)) qFatal("cannot write the user odbc.ini");
}

void GuiSandbox::SetDesktopExists(bool exists) const {
  if (exists) {
    QDir().mkpath(desktop());
  } else {
    QDir(desktop()).removeRecursively();
  }
}

}  // namespace quastor::test
