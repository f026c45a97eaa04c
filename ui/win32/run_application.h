#pragma once

#include "ui/application.h"

namespace quastor::ui::win32 {

// Makes the Win32 back end, with the program's own module as the home of its resources, the
// current platform and raises the application's events; returns the exit code.
int RunApplication(WApplication& application);

}  // namespace quastor::ui::win32
