/*
 * Connects control objects to the back end's item windows. Calls go down through window_, and do
 * nothing or give empty results until Attach has succeeded. Notifications come up through the
 * callback given in Attach to the virtual Notify, where text boxes and buttons raise their own
 * event and other controls ignore them.
 */
#include "controls.h"

#include "modeless_dialog.h"
#include "os/encoded_text.h"
#include "os/erase_secret.h"

#include <string_view>

namespace quastor::ui {

WControl::WControl() = default;

WControl::~WControl() = default;

bool WControl::Attach(WModelessDialog& form, int item_id) {
  DialogWindow* dialog = form.window();
  if (dialog == nullptr) return false;
  // The callback holds a plain pointer to this control. That works because the control cannot be
  // copied and owns the window whose lifetime bounds the callback.
  window_ = dialog->AttachItem(item_id,
                               [this](ControlNotification notification) { Notify(notification); });
  return window_ != nullptr;
}

void WControl::SetName(const std::string& name) {
  if (window_ != nullptr) window_->SetName(name);
}

void WControl::SetFont(const WFont& font) {
  if (window_ != nullptr) window_->SetFont(font);
}

void WControl::Enable(bool enabled) {
  if (window_ != nullptr) window_->Enable(enabled);
}

bool WControl::IsEnabled() const { return window_ != nullptr && window_->IsEnabled(); }

void WControl::SetFocus() {
  if (window_ != nullptr) window_->SetFocus();
}

void WLabel::SetAutoSize(bool on) {
  // The texts of the program's labels never change after this: sizing once is all.
  if (on && window() != nullptr) window()->FitToText();
}

namespace {

// A pasted NUL would end the text wherever it goes as a C string: it ends it here.
std::wstring_view UpToNul(std::wstring_view text) { return text.substr(0, text.find(L'\0')); }

}  // namespace

// Without a window the result is an empty text, not nullopt, so callers can tell it from a failed
// conversion.
std::optional<os::AnsiText> WTextBox::Text() const {
  if (window() == nullptr) return os::AnsiText();
  // The view from UpToNul points into this string, so it needs a name that outlives the
  // conversion.
  const std::wstring text = window()->WideText();
  return os::WideToAnsi(UpToNul(text));
}

std::optional<os::ConnectText> WTextBox::ConnectText() const {
  if (window() == nullptr) return os::ConnectText();
  const std::wstring text = window()->WideText();
  return os::WideToConnectText(UpToNul(text));
}

std::optional<os::ConnectSecret> WTextBox::SecretText() const {
  if (window() == nullptr) return os::ConnectSecret();
  std::wstring text = window()->WideText();
  std::optional<os::ConnectSecret> secret = os::WideToConnectSecret(UpToNul(text));
  // Erases the whole copy, including what follows a NUL, whether or not the conversion succeeded.
  // The size is in bytes: 5 characters are 20 bytes where wchar_t has 4.
  os::EraseSecret(text.data(), text.size() * sizeof(wchar_t));
  return secret;
}

std::size_t WTextBox::TextLength() const {
  return window() != nullptr ? window()->TextLength() : 0;
}

void WTextBox::SetText(const std::string& utf8) {
  if (window() != nullptr) window()->SetText(utf8);
}

void WTextBox::SetPasswordChar(char character) {
  if (window() != nullptr) window()->SetPasswordChar(character);
}

void WTextBox::Deselect() {
  if (window() != nullptr) window()->Deselect();
}

void WTextBox::Notify(ControlNotification notification) {
  // The handlers' result is dropped: a change has already happened and cannot be refused.
  if (notification == ControlNotification::kChange) ChangeEvent.Raise();
}

void WCommandButton::MakeDefault() {
  if (window() != nullptr) window()->MakeDefault();
}

void WCommandButton::SetPushedLook(bool pushed) {
  if (window() != nullptr) window()->SetPushedLook(pushed);
}

void WCommandButton::Notify(ControlNotification notification) {
  if (notification == ControlNotification::kClick) ClickEvent.Raise();
}

}  // namespace quastor::ui
