/*
 * Describes the login dialog as constant data, its controls with their positions and styles, and
 * lists it in the table of templates handed to the back end.
 */
#include "form1_template.h"

#include <array>

namespace quastor::app {
namespace {

using ui::DialogItem;
using ui::ItemKind;

// Start sits below the frame, which ends at 5 + 90 = 95, while the button begins at 105. It is
// created disabled, so it cannot be pressed until code enables it.
constexpr std::array kForm1Items{
    DialogItem{kIdGroupBox, ItemKind::kGroupBox, "", 5, 5, 190, 90, ui::kGroup},
    DialogItem{kIdHeaderLabel, ItemKind::kStatic,
               "Bitte geben Sie Ihren Benutzernamen und Ihr Passwort für Brimsel ein und drücken "
               "Sie dann auf 'Start'.",
               20, 15, 170, 25, ui::kWordWrap | ui::kNotify},
    DialogItem{kIdUserLabel, ItemKind::kStatic, "Benutzername:", 21, 52, 47, 8, ui::kNotify},
    DialogItem{kIdUserBox, ItemKind::kEdit, "", 81, 50, 70, 12,
               ui::kBorder | ui::kTabStop | ui::kAutoHScroll},
    DialogItem{kIdPasswordLabel, ItemKind::kStatic, "Passwort:", 21, 73, 30, 8, ui::kNotify},
    DialogItem{kIdPasswordBox, ItemKind::kEdit, "", 81, 70, 70, 13,
               ui::kBorder | ui::kTabStop | ui::kAutoHScroll},
    DialogItem{kIdStartButton, ItemKind::kPushButton, "Start", 80, 105, 40, 14,
               ui::kDisabled | ui::kGroup | ui::kTabStop},
};

// The header's extern declaration lets this table take the template's address before its
// definition below.
constexpr std::array<const ui::DialogTemplate*, 1> kTemplates{&kForm1Template};

}  // namespace

// Stored under the upper-case name, as resource compilers store names.
const ui::DialogTemplate kForm1Template{
    "ID_FORM1", "Quastor", 226, 257, 198, 125, "MS Sans Serif", 8, kForm1Items,
};

// The span views a static array, so it stays valid after the return.
std::span<const ui::DialogTemplate* const> ProgramDialogTemplates() { return kTemplates; }

}  // namespace quastor::app
