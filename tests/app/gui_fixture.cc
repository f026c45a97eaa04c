/*
 * Gives GUI tests a throwaway home folder and records messages instead of showing them. The first
 * Instance() call builds the sandbox, points HOME and XDG_CONFIG_HOME into a temporary folder and
 * creates the desktop there. It has to precede OpenActiveMainForm, because it also puts the Qt
 * platform and the dialog templates in use.
 */
#include "gui_fixture.h"

#include "app/form1.h"
#include "app/form1_template.h"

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

// The callback captures this; messages_ is declared before recording_, so the list exists before a
// message can arrive and outlives the scope.
MessageRecorder::MessageRecorder()
    : recording_([this](const ui::WModelessDialog* owner, unsigned style,
                        const std::string& caption, const std::string& text,
                        const std::string& details) {
        return Record(owner, style, caption, text, details);
      }) {}

int MessageRecorder::Record(const ui::WModelessDialog* owner, unsigned style,
                            const std::string& caption, const std::string& text,
                            const std::string& details) {
  messages_.push_back({owner, style, QString::fromStdString(caption), QString::fromStdString(text),
                       QString::fromStdString(details)});
  // Answers as if OK had been pressed, so no box waits for a user.
  return ui::kIdOk;
}

GuiSandbox& GuiSandbox::Instance() {
  static GuiSandbox sandbox;
  return sandbox;
}

GuiSandbox::GuiSandbox() : platform_(app::ProgramDialogTemplates()) {
  if (!root_.isValid()) qFatal("no temporary folder");
  // Creates the missing home folder too, since WriteFile makes no folders.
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
    // Deletes the folder's contents too, such as a report written earlier.
    QDir(desktop()).removeRecursively();
  }
}

std::unique_ptr<app::Form1> OpenActiveMainForm() {
  auto form = std::make_unique<app::Form1>();
  if (!form->Create("ID_Form1")) return nullptr;
  QApplication::setActiveWindow(Window(form));
  // A timeout only warns; the caller still gets the form.
  if (!QTest::qWaitForWindowActive(Window(form))) qWarning("form not active");
  return form;
}

}  // namespace quastor::test
