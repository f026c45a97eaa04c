#pragma once

#include "event.h"
#include "os/encoded_text.h"
#include "platform.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace quastor::ui {

class WModelessDialog;

// A control object, attached to a dialog item of its form. Before it is attached (and after
// its form's window is gone) its operations do nothing.
class WControl {
 public:
  WControl();
  WControl(const WControl&) = delete;
  WControl& operator=(const WControl&) = delete;
  virtual ~WControl();

  // Takes over the form's dialog item `item_id`; false when the form has no window or no such
  // item.
  bool Attach(WModelessDialog& form, int item_id);

  void SetName(const std::string& name);
  void SetFont(const WFont& font);
  void Enable(bool enabled);
  bool IsEnabled() const;
  void SetFocus();

  // The back end's window, for the back end and its tests; null when not attached.
  ControlWindow* window() const { return window_.get(); }

 protected:
  virtual void Notify(ControlNotification) {}

 private:
  std::unique_ptr<ControlWindow> window_;
};

class WGroupBox : public WControl {};

class WLabel : public WControl {
 public:
  // On: the label is sized to its text at once (and, in general, whenever the text changes).
  void SetAutoSize(bool on);
};

class WTextBox : public WControl {
 public:
  // Raised each time the text has changed: typing, deleting, pasting, or SetText.
  Event<> ChangeEvent;

  // The text up to its first NUL in the system's ANSI code page (os::WideToAnsi: nullopt when
  // a character cannot be written in it, nothing is ever replaced).
  std::optional<os::AnsiText> Text() const;
  // The text as the connect takes it (os::WideToConnectText), for the user name box.
  std::optional<os::ConnectText> ConnectText() const;
  // The same for a password box: straight into a Secret, with the wide copy read from the box
  // erased.
  std::optional<os::ConnectSecret> SecretText() const;
  // 0 exactly when the box is empty.
  std::size_t TextLength() const;
  // UTF-8; the change event follows.
  void SetText(const std::string& utf8);
  void SetPasswordChar(char character);
  void Deselect();

 protected:
  void Notify(ControlNotification notification) override;
};

class WCommandButton : public WControl {
 public:
  // Raised when the button is pressed: a click, Space while it has the focus, or Enter in
  // the form while it is the enabled default button.
  Event<> ClickEvent;

  // The form's default button.
  void MakeDefault();
  void SetPushedLook(bool pushed);

 protected:
  void Notify(ControlNotification notification) override;
};

}  // namespace quastor::ui
