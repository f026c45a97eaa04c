#include "qt_dialog.h"

#include "dialog_units.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include <vector>

namespace quastor::ui::qt {
namespace {

// A QLineEdit masks with U+25CF unless its style answers otherwise.
class PasswordStyle : public QProxyStyle {
 public:
  explicit PasswordStyle(char character) : character_(character) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return character_;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }

 private:
  char character_;
};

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

// The sizes a title bar and a task switcher use; every size given here is decoded and sent to
// the window system when the form is shown, so the large ones stay with the installed theme.
QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    icon.addFile(QStringLiteral(":/quastor/icons/quastor-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

// Runs `call` on the dialog from the event loop, unless the dialog is gone by then. The
// application object receives the call, so the dialog may be deleted inside it.
template <typename Call>
void PostToDialog(FormDialog* dialog, Call call) {
  QMetaObject::invokeMethod(
      qApp,
      [target = QPointer<FormDialog>(dialog), call] {
        if (target) call(target.data());
      },
      Qt::QueuedConnection);
}

}  // namespace

FormDialog::FormDialog(std::function<void()> close_message)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      close_message_(std::move(close_message)) {
  setModal(false);
  setSizeGripEnabled(false);
}

void FormDialog::PostCloseMessage() {
  PostToDialog(this, [](FormDialog* dialog) { dialog->close_message_(); });
}

void FormDialog::closeEvent(QCloseEvent* event) {
  // The close button, the system menu and Alt+F4 arrive here: the same close message as the
  // program's. Whether the window goes is the class library's decision.
  event->ignore();
  PostCloseMessage();
}

void FormDialog::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button: Esc does nothing.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void FormDialog::reject() {
  // A dialog closes itself on reject; this one closes only through its close message.
}

QtControl::QtControl(QWidget* widget, std::function<void(ControlNotification)> notify)
    : widget_(widget) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    notification_ = QObject::connect(edit, &QLineEdit::textChanged,
                                     [notify] { notify(ControlNotification::kChange); });
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    notification_ = QObject::connect(button, &QPushButton::clicked,
                                     [notify] { notify(ControlNotification::kClick); });
  }
}

QtControl::~QtControl() { QObject::disconnect(notification_); }

void QtControl::SetName(const std::string& name) {
  if (widget_) widget_->setObjectName(QString::fromStdString(name));
}

void QtControl::SetFont(const WFont& font) {
  if (widget_) widget_->setFont(DialogFont(font.face.c_str(), font.points, font.bold));
}

void QtControl::Enable(bool enabled) {
  if (widget_) widget_->setEnabled(enabled);
}

bool QtControl::IsEnabled() const { return widget_ && widget_->isEnabled(); }

void QtControl::SetFocus() {
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

void QtControl::FitToText() {
  if (auto* label = qobject_cast<QLabel*>(widget_.data())) label->adjustSize();
}

std::wstring QtControl::WideText() const {
  if (auto* edit = qobject_cast<QLineEdit*>(widget_.data())) return edit->text().toStdWString();
  return {};
}

std::size_t QtControl::TextLength() const {
  if (auto* edit = qobject_cast<QLineEdit*>(widget_.data())) {
    return static_cast<std::size_t>(edit->text().size());
  }
  return 0;
}

void QtControl::SetText(const std::string& utf8) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget_.data())) {
    edit->setText(QString::fromStdString(utf8));
  }
}

void QtControl::SetPasswordChar(char character) {
  auto* edit = qobject_cast<QLineEdit*>(widget_.data());
  if (edit == nullptr) return;
  // Owned by the dialog, so that it outlives the box, which was made before it.
  auto* style = new PasswordStyle(character);
  style->setParent(edit->window());
  edit->setStyle(style);
  edit->setEchoMode(QLineEdit::Password);
}

void QtControl::Deselect() {
  if (auto* edit = qobject_cast<QLineEdit*>(widget_.data())) edit->deselect();
}

void QtControl::MakeDefault() {
  if (auto* button = qobject_cast<QPushButton*>(widget_.data())) {
    button->setDefault(true);
    button->setAutoDefault(false);
  }
}

void QtControl::SetPushedLook(bool pushed) {
  if (auto* button = qobject_cast<QPushButton*>(widget_.data())) button->setDown(pushed);
}

QtDialogWindow::QtDialogWindow(const DialogTemplate& dialog_template,
                               std::function<void()> close_message)
    : dialog_(new FormDialog(std::move(close_message))) {
  dialog_->setWindowTitle(QString::fromUtf8(dialog_template.caption));
  const QFont font = DialogFont(dialog_template.font_face, dialog_template.font_points);
  dialog_->setFont(font);
  const QSize base_units = DialogBaseUnits(QFontMetrics(font));
  const QRect frame = MapDialogRect(
      QRect(dialog_template.x, dialog_template.y, dialog_template.cx, dialog_template.cy),
      base_units);
  dialog_->setFixedSize(frame.size());
  dialog_->move(frame.topLeft());
  CreateItems(dialog_template);
  for (const DialogItem& item : dialog_template.items) {
    if (QWidget* widget = items_[item.id]) {
      widget->setGeometry(MapDialogRect(QRect(item.x, item.y, item.cx, item.cy), base_units));
    }
  }
}

QtDialogWindow::~QtDialogWindow() { delete dialog_.data(); }

void QtDialogWindow::CreateItems(const DialogTemplate& dialog_template) {
  QLabel* previous_label = nullptr;
  for (const DialogItem& item : dialog_template.items) {
    QWidget* widget = CreateItemWidget(item, dialog_);
    widget->setEnabled((item.style & kDisabled) == 0);
    widget->setFocusPolicy((item.style & kTabStop) != 0 ? Qt::StrongFocus : Qt::NoFocus);
    // A static text just before an edit names it, for screen readers and its mnemonic.
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit != nullptr && previous_label) {
      previous_label->setBuddy(edit);
    }
    previous_label = qobject_cast<QLabel*>(widget);
    items_[item.id] = widget;
  }
}

std::unique_ptr<ControlWindow> QtDialogWindow::AttachItem(
    int item_id, std::function<void(ControlNotification)> notify) {
  const auto item = items_.find(item_id);
  if (item == items_.end() || item->second.isNull()) return nullptr;
  return std::make_unique<QtControl>(item->second.data(), std::move(notify));
}

Rect QtDialogWindow::FrameRect() const {
  const QRect frame = dialog_->frameGeometry();
  return {frame.left(), frame.top(), frame.width(), frame.height()};
}

bool QtDialogWindow::IsMinimizedOrMaximized() const {
  return dialog_->isMinimized() || dialog_->isMaximized();
}

void QtDialogWindow::Move(int left, int top) { dialog_->move(left, top); }

void QtDialogWindow::Show() { dialog_->show(); }

void QtDialogWindow::Hide() { dialog_->hide(); }

bool QtDialogWindow::IsVisible() const { return dialog_->isVisible(); }

bool QtDialogWindow::IsEnabled() const { return dialog_->isEnabled(); }

void QtDialogWindow::PostCloseMessage() { dialog_->PostCloseMessage(); }

bool QtDialogWindow::SetTabOrder(std::span<ControlWindow* const> controls) {
  std::vector<QWidget*> focusable;
  for (ControlWindow* control : controls) {
    const auto* qt_control = dynamic_cast<const QtControl*>(control);
    if (qt_control == nullptr || qt_control->widget() == nullptr) return false;
    // Qt's focus chain holds only what can take the focus; the labels and the frame cannot.
    if (qt_control->widget()->focusPolicy() != Qt::NoFocus) {
      focusable.push_back(qt_control->widget());
    }
  }
  for (std::size_t i = 1; i < focusable.size(); ++i) {
    QWidget::setTabOrder(focusable[i - 1], focusable[i]);
  }
  return true;
}

void QtDialogWindow::SetFont(const WFont& font) {
  dialog_->setFont(DialogFont(font.face.c_str(), font.points, font.bold));
}

void QtDialogWindow::SetName(const std::string& name) {
  dialog_->setObjectName(QString::fromStdString(name));
}

void QtDialogWindow::SetIcon(int) {
  // The program has one icon. Decoding it takes longer than showing the form: it follows
  // once the form is up.
  PostToDialog(dialog_, [](FormDialog* dialog) { dialog->setWindowIcon(ProgramIcon()); });
}

std::uintptr_t QtDialogWindow::NativeHandle() const {
  return dialog_ != nullptr ? static_cast<std::uintptr_t>(dialog_->winId()) : 0;
}

}  // namespace quastor::ui::qt
