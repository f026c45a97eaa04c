#pragma once

#include "ui/dialog_template.h"

#include <span>

namespace quastor::app {

// "ID_Form1", the login form, in dialog units.
extern const ui::DialogTemplate kForm1Template;

// The program's dialog templates, as the back end's resources.
std::span<const ui::DialogTemplate* const> ProgramDialogTemplates();

// The program's icon resource.
inline constexpr int kIconResource = 100;

}  // namespace quastor::app
