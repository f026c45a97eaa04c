// Built for the build machine by the Windows build: writes the DIALOG resources of the program's
// dialog templates, so that the template data is written once, in form1_template.cc.
#include "form1_template.h"
#include "ui/win32/dialog_resource.h"

#include <cstdio>
#include <string>

int main() {
  std::string script =
      "// Generated from app/form1_template.cc by dialog_resource_main.cc; do not edit.\n"
      "#pragma code_page(65001)\n";
  for (const quastor::ui::DialogTemplate* dialog : quastor::app::ProgramDialogTemplates()) {
    script += "\n" + quastor::ui::win32::DialogResourceScript(*dialog);
  }
  return std::fputs(script.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
