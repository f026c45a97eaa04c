/*
 * Runs a child process with fork and execv and collects its standard output through a pipe until
 * the end of file, then reaps it.
 */
#include "tests/check/run_program.h"

#include <sys/wait.h>
#include <unistd.h>

namespace quastor::test {

ProgramOutput RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ProgramOutput result;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return result;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execv(program.c_str(), argv.data());
    // _exit leaves out the exit handlers and stdio buffers copied from the parent, which exit
    // would run and flush a second time.
    _exit(127);
  }
  // While the parent held a write end, read would never report the end.
  close(pipe_ends[1]);
  char buffer[4096];
  ssize_t count;
  while ((count = read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipe_ends[0]);
  int status = 0;
  // The code stays -1 after a failed fork or a death by signal.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

unsigned PostgresTextCodePage() { return 65001; }

}  // namespace quastor::test
