#include "gui_fixture.h"

#include "app/form1.h"
#include "app/form1_template.h"
#include "ui/message_box.h"
#include "ui/qt/qt_platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace quastor::test {
namespace {

void WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    qFatal("cannot write %s", qPrintable(path));
  file.write(content);
}

}  // namespace

MessageRecorder::MessageRecorder() {
  ui::SetMessageOperation([this](const ui::WModelessDialog* owner, unsigned style,
                                 const std::string& caption, const std::string& text,
                                 const std::string& details) {
    messages_.push_back({owner, style, QString::fromStdString(caption),
                         QString::fromStdString(text), QString::fromStdString(details)});
    return ui::kIdOk;
  });
}

MessageRecorder::~MessageRecorder() { ui::SetMessageOperation({}); }

GuiSandbox& GuiSandbox::Instance() {
  static GuiSandbox sandbox;
  return sandbox;
}

GuiSandbox::GuiSandbox() {
  if (!root_.isValid()) qFatal("no temporary folder");
  static ui::qt::QtPlatform platform(app::ProgramDialogTemplates());
  ui::SetPlatform(&platform);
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

std::unique_ptr<app::Form1> OpenActiveMainForm() {
  auto form = std::make_unique<app::Form1>();
  if (!form->Create("ID_Form1")) return nullptr;
  QApplication::setActiveWindow(Window(form));
  if (!QTest::qWaitForWindowActive(Window(form))) qWarning("form not active");
  return form;
}

}  // namespace quastor::test
