#pragma once

#include "ui/dialog_template.h"

#include <span>

namespace quastor::app {

// The item numbers of "ID_Form1"'s controls, as the form attaches to them.
inline constexpr int kIdGroupBox = 102;
inline constexpr int kIdHeaderLabel = 104;
inline constexpr int kIdUserLabel = 106;
inline constexpr int kIdUserBox = 107;
inline constexpr int kIdPasswordLabel = 108;
inline constexpr int kIdPasswordBox = 109;
inline constexpr int kIdStartButton = 110;

// "ID_Form1", the login form, in dialog units.
extern const ui::DialogTemplate kForm1Template;

// The program's dialog templates, as the back end's resources.
std::span<const ui::DialogTemplate* const> ProgramDialogTemplates();

// The program's icon resource.
inline constexpr int kIconResource = 100;

}  // namespace quastor::app
