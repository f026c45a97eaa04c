#pragma once

#include <functional>
#include <string>

namespace quastor::ui {

class WModelessDialog;

// Message box styles and button codes, as the program uses them.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbIconStop = 0x10;
inline constexpr unsigned kMbIconExclamation = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;

// Shows a modal message box; texts UTF-8. The owner is `owner` only when it is given, has a
// window, and that window is visible and enabled; otherwise the box has no owner. The
// previously active window and focus are restored afterwards. Returns the code of the button
// that closed the box (1 to 9), else 10. `details`, when not empty, are shown on request below
// the text ("Details einblenden"), selectable and copied with it, for the user to pass on.
int WMessageBox(const WModelessDialog* owner, unsigned style, const std::string& caption,
                const std::string& text, const std::string& details = {});

// What shows the box, given the owner that the rule above chose (or null): the back end's,
// unless a MessageOperationScope has replaced it (tests record the boxes so).
using MessageOperation =
    std::function<int(const WModelessDialog* owner, unsigned style, const std::string& caption,
                      const std::string& text, const std::string& details)>;

// The box of WMessageBox with one button more after OK, labelled `extra_button` (UTF-8, '&'
// before its access key; its accessible name is the label without it). OK stays the default
// button, and Enter, Esc and the close button answer as OK does. True when the extra button
// closed the box.
bool WMessageBoxOffering(const WModelessDialog* owner, unsigned style, const std::string& caption,
                         const std::string& text, const std::string& extra_button);

// What shows that box, as MessageOperation. While it is not replaced and the message operation
// is, the box goes to the message operation, as a plain box whose extra button was not pressed.
using OfferingMessageOperation =
    std::function<bool(const WModelessDialog* owner, unsigned style, const std::string& caption,
                       const std::string& text, const std::string& extra_button)>;

// Replaces an operation of the boxes for its lifetime, then puts back the one before, so that
// scopes nest. The boxes are free functions: each operation is one per process.
template <typename Operation>
class OperationScope {
 public:
  explicit OperationScope(Operation operation);
  ~OperationScope();
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  Operation previous_;
};
using MessageOperationScope = OperationScope<MessageOperation>;
using OfferingMessageOperationScope = OperationScope<OfferingMessageOperation>;

}  // namespace quastor::ui
