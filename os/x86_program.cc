/*
 * Finds the companion program's path and splits and rebuilds command lines by text alone, without
 * touching the file system or any process.
 */
#include "x86_program.h"

namespace quastor::os {
std::wstring X86ProgramPath(std::wstring_view own_path) {
  const std::size_t separator = own_path.find_last_of(L"\\/");
  if (separator == std::wstring_view::npos) return {};
  return std::wstring(own_path.substr(0, separator + 1)) + kX86ProgramInFolder;
}

std::wstring_view ArgumentsOfCommandLine(std::wstring_view command_line) {
  std::size_t end = 0;
  if (!command_line.empty() && command_line.front() == L'"') {
    const std::size_t closing = command_line.find(L'"', 1);
    // A quote that is never closed takes in the whole line, leaving no arguments.
    end = closing == std::wstring_view::npos ? command_line.size() : closing + 1;
  } else {
    end = command_line.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = command_line.size();
  }
  return command_line.substr(end);
}

std::wstring CommandLineFor(std::wstring_view program, std::wstring_view arguments) {
  std::wstring line = L"\"";
  line.append(program);
  line += L'"';
  // No space is added: arguments such as " -a" bring their own leading blank.
  line.append(arguments);
  return line;
}

}  // namespace quastor::os
