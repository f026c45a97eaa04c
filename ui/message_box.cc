/*
 * Shows modal boxes through a replaceable operation or, failing that, the current platform. Both
 * functions follow the same path: choose the owner, save the focus, show the box, restore the
 * focus. With neither an operation nor a platform nothing is shown, and the caller gets 10 or
 * false.
 */
#include "message_box.h"

#include "modeless_dialog.h"
#include "platform.h"

#include <memory>
#include <utility>

namespace quastor::ui {
namespace {

template <typename Operation>
Operation& Replaced() {
  // One slot for each operation type, empty until a scope fills it. The two operations differ in
  // signature, so they are different types and never share a slot.
  static Operation operation;
  return operation;
}

MessageOperation& ReplacedOperation() { return Replaced<MessageOperation>(); }

OfferingMessageOperation& ReplacedOfferingOperation() {
  return Replaced<OfferingMessageOperation>();
}

const WModelessDialog* OwnerFor(const WModelessDialog* owner) {
  if (owner == nullptr || !owner->HasWindow()) return nullptr;
  // A modal box disables its owner and sits above it, which makes sense only for a window the user
  // can see and use.
  if (!owner->IsVisible() || !owner->IsEnabled()) return nullptr;
  return owner;
}

}  // namespace

template <typename Operation>
OperationScope<Operation>::OperationScope(Operation operation)
    : previous_(std::exchange(Replaced<Operation>(), std::move(operation))) {}

template <typename Operation>
OperationScope<Operation>::~OperationScope() {
  // Puts back what the constructor took out, so nested scopes must end in reverse order; otherwise
  // an older operation would return too early.
  Replaced<Operation>() = std::move(previous_);
}

// The member definitions are in this file, so other files can link only against the operation
// types instantiated here.
template class OperationScope<MessageOperation>;
template class OperationScope<OfferingMessageOperation>;

int WMessageBox(const WModelessDialog* owner, unsigned style, const std::string& caption,
                const std::string& text, const std::string& details) {
  const WModelessDialog* chosen_owner = OwnerFor(owner);
  Platform* platform = CurrentPlatform();
  // Taken before the box opens, because the box itself becomes the active window.
  const std::unique_ptr<SavedFocus> saved =
      platform != nullptr ? platform->SaveActiveWindowAndFocus() : nullptr;

  int code = 0;
  // An empty std::function tests false, so an unfilled slot falls through to the platform.
  if (const MessageOperation& replaced = ReplacedOperation()) {
    code = replaced(chosen_owner, style, caption, text, details);
  } else if (platform != nullptr) {
    code = platform->ShowMessageBox(chosen_owner != nullptr ? chosen_owner->window() : nullptr,
                                    style, caption, text, details);
  }

  if (saved != nullptr) saved->Restore();
  // Codes outside 1 to 9 become 10, including the 0 left when nothing was shown.
  return code >= 1 && code <= 9 ? code : 10;
}

bool WMessageBoxOffering(const WModelessDialog* owner, unsigned style, const std::string& caption,
                         const std::string& text, const std::string& extra_button) {
  const WModelessDialog* chosen_owner = OwnerFor(owner);
  Platform* platform = CurrentPlatform();
  const std::unique_ptr<SavedFocus> saved =
      platform != nullptr ? platform->SaveActiveWindowAndFocus() : nullptr;

  bool extra_pressed = false;
  if (const OfferingMessageOperation& replaced = ReplacedOfferingOperation()) {
    extra_pressed = replaced(chosen_owner, style, caption, text, extra_button);
  } else if (const MessageOperation& replaced_plain = ReplacedOperation()) {
    // The plain operation's code is ignored: it knows no extra button, so extra_pressed stays
    // false. The label is not passed on either.
    replaced_plain(chosen_owner, style, caption, text, std::string());
  } else if (platform != nullptr) {
    extra_pressed =
        platform->ShowMessageBoxOffering(chosen_owner != nullptr ? chosen_owner->window() : nullptr,
                                         style, caption, text, extra_button);
  }

  if (saved != nullptr) saved->Restore();
  return extra_pressed;
}

}  // namespace quastor::ui
