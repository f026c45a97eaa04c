#pragma once

#include <string>
#include <vector>

namespace quastor::test {

struct ProgramOutput {
  int exit_code = -1;  // -1 also when the program could not be started
  std::string output;  // what it wrote to standard output
};

// Runs the program with the arguments and waits for it. `program` is a host path (from CTest);
// under Wine it is reached through drive Z:.
ProgramOutput RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// The Windows code page of the text psqlODBC delivers to the tests: UTF-8 (65001) on Linux; the
// ANSI code page under Wine, whose data sources ask the server for it as a Windows driver does.
unsigned PostgresTextCodePage();

}  // namespace quastor::test
