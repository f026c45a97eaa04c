#include "handover.h"

#include "db/odbc_worlds.h"
#include "form1.h"
#include "os/x86_program.h"
#include "ui/message_box.h"

namespace quastor::app {
namespace {

// As when the form's window cannot be created: the program could not do its work.
constexpr int kHandOverFailedExitCode = -1;

}  // namespace

std::optional<int> HandOverTo32BitProgramWhereNeeded() {
  if (!db::BrimselDataSourceNeeds32BitProgram()) return std::nullopt;
  if (const std::optional<int> exit_code = os::RunX86Program()) return exit_code;
  ui::WMessageBox(nullptr, ui::kMbOk | ui::kMbIconStop, kErrorCaption, kX86ProgramMissingMessage);
  return kHandOverFailedExitCode;
}

}  // namespace quastor::app
