/*
 * Shows a modal box through Qt or through a replacement function. WMessageBox picks the owner
 * window, remembers the active window and the focus, runs whichever operation is set, then
 * restores both and normalises the code.
 */
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace quastor::app {
namespace {

MessageOperation& ReplacedOperation() {
  // Built on first use and empty until one is set, which selects the Qt box.
  static MessageOperation operation;
  return operation;
}

QMessageBox::Icon IconOfStyle(unsigned style) {
  // The mask keeps only the icon bits: 0x40 gives Information, while 0x30 matches no case and
  // gives no icon.
  switch (style & 0xF0) {
    case kMbIconStop:
      return QMessageBox::Critical;
    case kMbIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

int ShowQtMessageBox(QWidget* owner_window, unsigned style, const QString& caption,
                     const QString& text) {
  QMessageBox box(IconOfStyle(style), caption, text, QMessageBox::Ok, owner_window);
  // Without an owner there is no window to block: make the box modal for the whole program.
  box.setWindowModality(owner_window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  box.exec();
  // OK is the sole button, so closing the box in another way counts as OK too.
  return kIdOk;
}

QWidget* OwnerWindowFor(QWidget* owner) {
  if (owner == nullptr) return nullptr;
  QWidget* window = owner->window();
  if (window == nullptr || !window->isVisible() || !window->isEnabled()) return nullptr;
  return window;
}

}  // namespace

void SetMessageOperation(MessageOperation operation) {
  ReplacedOperation() = std::move(operation);
}

int WMessageBox(QWidget* owner, unsigned style, const QString& caption, const QString& text) {
  QWidget* owner_window = OwnerWindowFor(owner);
  // The box runs a nested event loop in which these widgets may be destroyed; QPointer then turns
  // null and the restore is skipped.
  const QPointer<QWidget> active = QApplication::activeWindow();
  const QPointer<QWidget> focus = QApplication::focusWidget();

  const MessageOperation& replaced = ReplacedOperation();
  const int code = replaced ? replaced(owner_window, style, caption, text)
                            : ShowQtMessageBox(owner_window, style, caption, text);

  if (active) active->activateWindow();
  if (focus) focus->setFocus(Qt::OtherFocusReason);
  // A replacement may return any number: 9 passes unchanged, 0 or 12 becomes 10.
  return code >= 1 && code <= 9 ? code : 10;
}

}  // namespace quastor::app
