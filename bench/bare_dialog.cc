// The yardstick for start-up: a plain Qt dialog with the login form's controls (a group box,
// three labels, two line edits, one of them masked, and a default push button), no database,
// no lookup, no template. Runs until it is closed.

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Quastor"));
  dialog.setFixedSize(330, 170);

  auto* group = new QGroupBox(&dialog);
  group->setGeometry(8, 6, 314, 124);
  auto* header = new QLabel(QStringLiteral("Bitte melden Sie sich an der Datenbank an."), &dialog);
  header->setGeometry(18, 24, 294, 16);
  auto* user_label = new QLabel(QStringLiteral("Benutzer:"), &dialog);
  user_label->setGeometry(18, 56, 80, 16);
  auto* user = new QLineEdit(&dialog);
  user->setGeometry(110, 52, 200, 22);
  auto* password_label = new QLabel(QStringLiteral("Passwort:"), &dialog);
  password_label->setGeometry(18, 90, 80, 16);
  auto* password = new QLineEdit(&dialog);
  password->setEchoMode(QLineEdit::Password);
  password->setGeometry(110, 86, 200, 22);
  auto* start = new QPushButton(QStringLiteral("Start"), &dialog);
  start->setGeometry(236, 138, 86, 24);
  start->setDefault(true);
  start->setEnabled(false);

  dialog.show();
  user->setFocus();
  return application.exec();
}
