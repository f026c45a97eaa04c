#pragma once

#include "ui/dialog_template.h"

#include <string>

namespace quastor::ui::win32 {

// The resource-script text of a DIALOG resource for the template: what windres compiles into
// the Windows program. The texts stay UTF-8 (the script says so to the resource compiler).
std::string DialogResourceScript(const DialogTemplate& dialog);

}  // namespace quastor::ui::win32
