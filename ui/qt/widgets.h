#pragma once

// The Qt widgets behind the class library's objects, for in-process tests.

#include "qt_dialog.h"
#include "ui/controls.h"
#include "ui/modeless_dialog.h"

namespace quastor::ui::qt {

// The control's widget as `Widget` (QLineEdit, QPushButton, ...); null when it is not attached
// or is no such widget.
template <typename Widget = QWidget>
Widget* WidgetOf(const WControl& control) {
  const auto* qt_control = dynamic_cast<const QtControl*>(control.window());
  return qt_control != nullptr ? qobject_cast<Widget*>(qt_control->widget()) : nullptr;
}

// The form's dialog; null when it has no window.
inline QDialog* DialogOf(const WModelessDialog& form) {
  const auto* window = dynamic_cast<const QtDialogWindow*>(form.window());
  return window != nullptr ? window->dialog() : nullptr;
}

}  // namespace quastor::ui::qt
