#pragma once

// The 32-bit Quastor that the x64 package installs beside the 64-bit one, for Brimsel data
// sources set up for 32-bit programs only: started by the 64-bit program in its place.

#include <optional>
#include <string>
#include <string_view>

namespace quastor::os {

// The 32-bit program's place, relative to the folder of the 64-bit one.
inline constexpr wchar_t kX86ProgramInFolder[] = L"x86\\quastor.exe";

// The 32-bit program for the program at `own_path`: kX86ProgramInFolder in its folder; empty
// when the path names no folder.
std::wstring X86ProgramPath(std::wstring_view own_path);

// What follows the program's name in a command line as Windows hands it over (GetCommandLineW):
// the name ends at its closing quote when it begins with one, else before the first space or
// tab. The rest is kept as it is, the blanks before it included, so that the arguments reach
// another program exactly as they came.
std::wstring_view ArgumentsOfCommandLine(std::wstring_view command_line);

// The command line that starts `program` with `arguments` (as ArgumentsOfCommandLine gives
// them): the program's path in quotes, then the arguments.
std::wstring CommandLineFor(std::wstring_view program, std::wstring_view arguments);

// Starts the 32-bit program with this process's arguments and waits for it without a window of
// its own; its exit code, or nullopt when it is missing or cannot be started. Linux has one
// program for every ODBC driver: nullopt.
std::optional<int> RunX86Program();

}  // namespace quastor::os
