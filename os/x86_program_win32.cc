#include "x86_program.h"

#include "wide_path_win32.h"

#include <windows.h>

#include <memory>
#include <type_traits>

namespace quastor::os {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<int> RunX86Program() {
  const std::wstring program = X86ProgramPath(OwnProgramPath());
  if (program.empty()) return std::nullopt;
  const std::wstring reachable = LongPathForm(program);
  if (!IsFile(reachable)) return std::nullopt;

  // The other program is shown as this one was asked to be (a shortcut's "minimised", say).
  STARTUPINFOW own_startup{};
  own_startup.cb = sizeof(own_startup);
  GetStartupInfoW(&own_startup);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = own_startup.dwFlags & STARTF_USESHOWWINDOW;
  startup.wShowWindow = own_startup.wShowWindow;

  // CreateProcessW may write into the command line: a copy of its own.
  std::wstring command_line = CommandLineFor(program, ArgumentsOfCommandLine(GetCommandLineW()));
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(reachable.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    return std::nullopt;
  }
  const UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  DWORD exit_code = 0;
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.get(), &exit_code)) {
    return -1;
  }
  // Windows' exit codes are 32 bits: -1 comes back as -1.
  return static_cast<int>(exit_code);
}

}  // namespace quastor::os
