#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quastor::app {

// Message box styles and button codes, as the program uses them.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbIconStop = 0x10;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;

inline constexpr const char kErrorCaption[] = "Quastor - Fehler";
inline constexpr const char kInfoCaption[] = "Quastor";

// Shows a modal message box. The owner is `owner` only when it is given and its window is
// visible and enabled; otherwise the box has no owner. The previously active window and focus
// are restored afterwards. Returns the code of the button that closed the box (1 to 9), else 10.
int WMessageBox(QWidget* owner, unsigned style, const QString& caption, const QString& text);

// What actually shows the box, given the owner window that the rule above chose (or null).
// Tests replace it with a recorder; an empty function restores the real one.
using MessageOperation = std::function<int(QWidget* owner_window, unsigned style,
                                           const QString& caption, const QString& text)>;
void SetMessageOperation(MessageOperation operation);

}  // namespace quastor::app
