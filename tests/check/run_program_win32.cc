/*
 * Runs a child process with CreateProcessW and collects its standard output through an anonymous
 * pipe. The program path is put into Windows form, joined with the quoted arguments and widened
 * from UTF-8. Reading comes before waiting, because a child that fills the pipe would block while
 * the parent waited for its exit.
 */
#include "tests/check/run_program.h"

#include <windows.h>

#include <memory>

namespace quastor::test {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The first call only measures. The length is passed explicitly, so the size counts no terminator;
// empty text measures 0 and gives an empty string.
std::wstring Widen(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// A host path as Wine names it.
std::string WindowsPath(std::string path) {
  // For example, /tmp/check becomes Z:\tmp\check; a relative path only gets its slashes turned.
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The test's arguments hold no quotes: quoting each is enough.
std::wstring CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::wstring line = L"\"" + Widen(program) + L"\"";
  for (const std::string& argument : arguments) line += L" \"" + Widen(argument) + L"\"";
  return line;
}

}  // namespace

ProgramOutput RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ProgramOutput result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_raw = nullptr;
  HANDLE write_raw = nullptr;
  if (!CreatePipe(&read_raw, &write_raw, &inherit, 0)) return result;
  const Handle read_end(read_raw);
  Handle write_end(write_raw);
  // Both ends were created inheritable; the child needs only the write end.
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

  const std::string windows_program = WindowsPath(program);
  // Not const, because CreateProcessW may modify the command line buffer.
  std::wstring line = CommandLine(windows_program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(Widen(windows_program).c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &startup, &process)) {
    return result;
  }
  const Handle process_handle(process.hProcess);
  const Handle thread_handle(process.hThread);
  write_end.reset();  // the child holds the only write end now: its exit ends the reads
  char buffer[4096];
  DWORD count = 0;
  // Once the child's write end is closed, ReadFile fails with a broken pipe, which is the normal
  // end here.
  while (ReadFile(read_end.get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
    result.output.append(buffer, count);
  }
  // Output can end before the process does, and the exit code is final only after its exit.
  WaitForSingleObject(process_handle.get(), INFINITE);
  DWORD exit_code = 0;
  if (GetExitCodeProcess(process_handle.get(), &exit_code)) {
    result.exit_code = static_cast<int>(exit_code);
  }
  return result;
}

unsigned PostgresTextCodePage() { return GetACP(); }

}  // namespace quastor::test
