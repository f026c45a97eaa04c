// Runs one command as its own process and appends "<wall ms> <peak RSS KiB> <exit status>
// <CPU ms>" to a result file: wall time from just before the fork to the reaped exit, peak memory
// and CPU time (user and system) from the child's own rusage (wait4), so that every case is
// measured alike.
//
//   bench_measure_process <result file> <command> [arguments...]
//
// The exit status is the command's (128 + signal when it was killed).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <result file> <command> [arguments...]\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
  }
  const double wall_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  std::FILE* out = std::fopen(argv[1], "a");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const auto milliseconds = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  const double cpu_ms = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
  // ru_maxrss is in KiB on Linux; for a shell pipeline it is its largest process.
  std::fprintf(out, "%.3f %ld %d %.1f\n", wall_ms, usage.ru_maxrss, exit_status, cpu_ms);
  std::fclose(out);
  return exit_status;
}
