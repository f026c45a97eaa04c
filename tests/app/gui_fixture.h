#pragma once

#include "tests/support/test_support.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/modeless_dialog.h"
#include "ui/platform.h"
#include "ui/qt/qt_platform.h"
#include "ui/qt/widgets.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace quastor::app {
class Form1;
}

namespace quastor::test {

// The two tables the program reads, empty, in the schema "dba" (unquoted names fold to lower
// case in PostgreSQL, so the program's DBA.Einstellungen finds dba.einstellungen).
constexpr const char kBrimselTables[] =
    "CREATE SCHEMA dba;"
    "CREATE TABLE dba.einstellungen (einstellung varchar(40), wert varchar(200));"
    "CREATE TABLE dba.konfiguration (bestellnr integer, installiert varchar(1),"
    "                                demo varchar(1), demoanzahl integer);";

// The Qt widgets behind the form and its controls.
inline QDialog* Window(const ui::WModelessDialog* form) { return ui::qt::DialogOf(*form); }
template <typename Form>
QDialog* Window(const std::unique_ptr<Form>& form) {
  return Window(form.get());
}
inline QLineEdit* Edit(const std::unique_ptr<ui::WTextBox>& box) {
  return ui::qt::WidgetOf<QLineEdit>(*box);
}
inline QPushButton* Button(const std::unique_ptr<ui::WCommandButton>& button) {
  return ui::qt::WidgetOf<QPushButton>(*button);
}
inline QLabel* Label(const std::unique_ptr<ui::WLabel>& label) {
  return ui::qt::WidgetOf<QLabel>(*label);
}

// One message the program showed, as the message operation received it.
struct ShownMessage {
  const ui::WModelessDialog* owner;
  unsigned style;
  QString caption;
  QString text;
  QString details;
};

// Replaces the message operation for its lifetime and records every message.
class MessageRecorder {
 public:
  MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  const std::vector<ShownMessage>& messages() const { return messages_; }
  void clear() { messages_.clear(); }

 private:
  int Record(const ui::WModelessDialog* owner, unsigned style, const std::string& caption,
             const std::string& text, const std::string& details);

  std::vector<ShownMessage> messages_;
  ui::MessageOperationScope recording_;
};

// A private home for the program, with the Qt back end and the program's templates in use: HOME and
// XDG_CONFIG_HOME in a temporary folder, with or without a German desktop folder, and the process's
// private ODBC configuration, whose user odbc.ini the test writes. Set up once per process, before
// the first ODBC call.
class GuiSandbox {
 public:
  static GuiSandbox& Instance();
  GuiSandbox(const GuiSandbox&) = delete;
  GuiSandbox& operator=(const GuiSandbox&) = delete;

  QString home() const { return root_.path() + "/home"; }
  QString desktop() const { return home() + "/Schreibtisch"; }
  // Replaces the user's odbc.ini (the system one stays empty).
  void WriteUserOdbcIni(const std::vector<DsnSection>& sections) const;
  void SetDesktopExists(bool exists) const;

 private:
  GuiSandbox();
  QTemporaryDir root_;
  ui::qt::QtPlatform platform_;
  ui::PlatformScope platform_in_use_{&platform_};
};

// Creates the main form as the program does, outside an application, and waits until its
// window is active, so that keys typed in the test reach it; null when the form cannot be
// created.
std::unique_ptr<app::Form1> OpenActiveMainForm();

}  // namespace quastor::test
