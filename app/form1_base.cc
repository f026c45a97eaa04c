#include "form1_base.h"

#include "dialog_template.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace quastor::app {
namespace {

QWidget* CreateItemWidget(const DialogItem& item, QWidget* parent) {
  const QString text = QString::fromUtf8(item.text);
  switch (item.kind) {
    case ItemKind::kGroupBox:
      return new QGroupBox(text, parent);
    case ItemKind::kStatic: {
      auto* label = new QLabel(text, parent);
      label->setWordWrap((item.style & kWordWrap) != 0);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ItemKind::kEdit: {
      auto* edit = new QLineEdit(text, parent);
      edit->setFrame((item.style & kBorder) != 0);
      return edit;
    }
    case ItemKind::kPushButton:
      return new QPushButton(text, parent);
  }
  return nullptr;
}

}  // namespace

Form1_Base::Form1_Base()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
  setModal(false);
  setSizeGripEnabled(false);
}

Form1_Base::~Form1_Base() = default;

bool Form1_Base::CreateFromTemplate(const char* template_name) {
  const DialogTemplate* dialog_template = FindDialogTemplate(template_name);
  if (dialog_template == nullptr) return false;

  setWindowTitle(QString::fromUtf8(dialog_template->caption));
  const QFont font = DialogFont(dialog_template->font_face, dialog_template->font_points);
  setFont(font);
  const QSize base_units = DialogBaseUnits(QFontMetrics(font));
  const QRect frame = MapDialogRect(QRect(dialog_template->x, dialog_template->y,
                                          dialog_template->cx, dialog_template->cy),
                                    base_units);
  setFixedSize(frame.size());
  move(frame.topLeft());
  CreateItems(*dialog_template);
  for (const DialogItem& item : dialog_template->items) {
    if (QWidget* widget = items_[item.id]) {
      widget->setGeometry(MapDialogRect(QRect(item.x, item.y, item.cx, item.cy), base_units));
    }
  }
  has_window_ = true;
  Form1_Create();
  return true;
}

void Form1_Base::CreateItems(const DialogTemplate& dialog_template) {
  for (const DialogItem& item : dialog_template.items) {
    QWidget* widget = CreateItemWidget(item, this);
    widget->setEnabled((item.style & kDisabled) == 0);
    widget->setFocusPolicy((item.style & kTabStop) != 0 ? Qt::StrongFocus : Qt::NoFocus);
    items_[item.id] = widget;
  }
}

bool Form1_Base::RequestClose() {
  if (!has_window_) return false;
  QMetaObject::invokeMethod(this, &Form1_Base::ProcessCloseMessage, Qt::QueuedConnection);
  return true;
}

void Form1_Base::ProcessCloseMessage() {
  if (has_window_) Form1_Close();
}

bool Form1_Base::DestroyWindow() {
  if (!has_window_) return false;
  hide();
  Form1_Destroy();
  for (auto& [id, widget] : items_) delete widget.data();
  items_.clear();
  has_window_ = false;
  return true;
}

bool Form1_Base::SetTabOrder() {
  if (textb_user == nullptr || textb_passwort == nullptr || cb_start == nullptr) return false;
  QWidget::setTabOrder(textb_user, textb_passwort);
  QWidget::setTabOrder(textb_passwort, cb_start);
  return true;
}

void Form1_Base::CentreOnWorkArea() {
  if (isMinimized() || isMaximized()) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize window = frameGeometry().size();
  int left = area.left() + (area.width() - window.width()) / 2;
  int top = area.top() + (area.height() - window.height()) / 2;
  if (left + window.width() > area.right() + 1) left = area.right() + 1 - window.width();
  if (left < 0) left = 0;
  if (top + window.height() > area.bottom() + 1) top = area.bottom() + 1 - window.height();
  if (top < 0) top = 0;
  move(left, top);
}

void Form1_Base::closeEvent(QCloseEvent* event) {
  // The close button, the system menu and Alt+F4 arrive here: the same close as the program's.
  ProcessCloseMessage();
  if (has_window_) {
    event->ignore();
  } else {
    event->accept();
  }
}

void Form1_Base::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button: Esc does nothing.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void Form1_Base::reject() {
  // A dialog closes itself on reject; this form closes only through its close handler.
}

}  // namespace quastor::app
