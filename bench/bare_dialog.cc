// The yardstick for start-up: a plain Qt dialog that shows what the login form shows (a group
// box, the bold header, two labels, two line edits, one of them masked, and a default push
// button, with the form's texts and fonts), but no database, no lookup, no template, no icon.
// Runs until it is closed.

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace {

QFont FormFont(bool bold) {
  QFont font;
  font.setFamilies(QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  font.setBold(bold);
  return font;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Quastor"));
  dialog.setFont(FormFont(false));
  dialog.setFixedSize(297, 188);

  auto* group = new QGroupBox(&dialog);
  group->setGeometry(8, 8, 285, 135);
  auto* header = new QLabel(
      QString::fromUtf8("Bitte geben Sie Ihren Benutzernamen und Ihr Passwort für Brimsel ein "
                        "und drücken Sie dann auf 'Start'."),
      &dialog);
  header->setFont(FormFont(true));
  header->setWordWrap(true);
  header->setGeometry(30, 23, 255, 38);
  auto* user_label = new QLabel(QStringLiteral("Benutzername:"), &dialog);
  user_label->setGeometry(32, 78, 70, 12);
  auto* user = new QLineEdit(&dialog);
  user->setGeometry(122, 75, 105, 18);
  auto* password_label = new QLabel(QStringLiteral("Passwort:"), &dialog);
  password_label->setGeometry(32, 110, 45, 12);
  auto* password = new QLineEdit(&dialog);
  password->setEchoMode(QLineEdit::Password);
  password->setGeometry(122, 105, 105, 20);
  auto* start = new QPushButton(QStringLiteral("Start"), &dialog);
  start->setGeometry(120, 158, 60, 21);
  start->setDefault(true);
  start->setEnabled(false);

  dialog.show();
  user->setFocus();
  return application.exec();
}
