#pragma once

#include "ui/dialog_template.h"
#include "ui/platform.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

namespace quastor::ui::qt {

// The dialog window on Qt: a fixed-size QDialog shown modelessly (a default button answers
// Enter only inside a QDialog), which Esc does not close and whose close messages go to the
// class library.
class FormDialog : public QDialog {
 public:
  explicit FormDialog(std::function<void()> close_message);

  // The close message, posted: it runs from the event loop, never inside the caller.
  void PostCloseMessage();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  std::function<void()> close_message_;
};

// One dialog item's widget.
class QtControl : public ControlWindow {
 public:
  QtControl(QWidget* widget, std::function<void(ControlNotification)> notify);
  ~QtControl() override;

  QWidget* widget() const { return widget_; }

  void SetName(const std::string& name) override;
  void SetFont(const WFont& font) override;
  void Enable(bool enabled) override;
  bool IsEnabled() const override;
  void SetFocus() override;
  void FitToText() override;
  std::wstring WideText() const override;
  std::size_t TextLength() const override;
  void SetText(const std::string& utf8) override;
  void SetPasswordChar(char character) override;
  void Deselect() override;
  void MakeDefault() override;
  void SetPushedLook(bool pushed) override;

 private:
  QPointer<QWidget> widget_;
  QMetaObject::Connection notification_;
};

class QtDialogWindow : public DialogWindow {
 public:
  QtDialogWindow(const DialogTemplate& dialog_template, std::function<void()> close_message);
  ~QtDialogWindow() override;

  QDialog* dialog() const { return dialog_; }

  std::unique_ptr<ControlWindow> AttachItem(
      int item_id, std::function<void(ControlNotification)> notify) override;
  Rect FrameRect() const override;
  bool IsMinimizedOrMaximized() const override;
  void Move(int left, int top) override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  bool IsEnabled() const override;
  void PostCloseMessage() override;
  bool SetTabOrder(std::span<ControlWindow* const> controls) override;
  void SetFont(const WFont& font) override;
  void SetName(const std::string& name) override;
  void SetIcon(int resource_id) override;
  std::uintptr_t NativeHandle() const override;

 private:
  void CreateItems(const DialogTemplate& dialog_template);

  QPointer<FormDialog> dialog_;
  std::map<int, QPointer<QWidget>> items_;
};

}  // namespace quastor::ui::qt
