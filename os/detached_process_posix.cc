#include "detached_process_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace quastor::os {
namespace {

// The exit codes of the go-between process, which tells the program how the helper stands.
// When the helper has ended, its wait status is in the status pipe; kHelperStateLost: no helper
// was made, or its state could not be passed on; kHelperEndedAtWait: it was still running at
// the bound and was ended then.
constexpr int kHelperEnded = 0;
constexpr int kHelperStateLost = 1;
constexpr int kHelperRunning = 2;
constexpr int kHelperEndedAtWait = 3;

// argv[0] as execv takes it: a name with a slash as it is, else the first executable file of
// that name in a folder of PATH; empty when there is none.
std::string ProgramPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    std::string candidate = std::string(folder.empty() ? "." : folder) + '/' + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// In the helper, after fork: only calls that are safe in a child of a threaded process.
[[noreturn]] void ExecHelper(const char* program, char* const* argv, int output) {
  // A process group of its own, so that ending it at the wait's end ends what it started too.
  setpgid(0, 0);
  const int null_device = open("/dev/null", O_RDWR);
  if (null_device >= 0) {
    dup2(null_device, STDIN_FILENO);
    dup2(output >= 0 ? output : null_device, STDOUT_FILENO);
    dup2(null_device, STDERR_FILENO);
  }
  close_range(3, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &default_action, nullptr);
  sigaction(SIGCHLD, &default_action, nullptr);
  execve(program, argv, environ);
  _exit(127);
}

// The helper's process group killed, and the helper reaped; its group's other members go to
// init, which reaps them.
[[noreturn]] void EndHelper(pid_t helper) {
  kill(-helper, SIGKILL);
  int status = 0;
  while (waitpid(helper, &status, 0) < 0 && errno == EINTR) {
  }
  _exit(kHelperEndedAtWait);
}

// In the go-between: a new session, the helper as its child, then the helper's state as the
// go-between's exit code and, once it has ended, its wait status written to `status_pipe`.
// Once the go-between has ended, a helper left running belongs to init. The go-between keeps
// the bound of `end_overrun` on its own, whether or not the program still waits for it.
[[noreturn]] void RunGoBetween(const char* program, char* const* argv, int output, int status_pipe,
                               long long wait_ms, bool end_overrun) {
  setsid();
  const pid_t helper = fork();
  if (helper < 0) _exit(kHelperStateLost);
  if (helper == 0) ExecHelper(program, argv, output);
  // Here too: a kill at the bound must not come before the helper has made its group.
  setpgid(helper, helper);
  const long long give_up_at = MonotonicMs() + wait_ms;
  while (true) {
    int status = 0;
    const pid_t ended = waitpid(helper, &status, WNOHANG);
    if (ended == helper) {
      const bool written = write(status_pipe, &status, sizeof status) == sizeof status;
      _exit(written ? kHelperEnded : kHelperStateLost);
    }
    if (ended < 0) _exit(kHelperRunning);
    if (MonotonicMs() >= give_up_at) {
      if (end_overrun) EndHelper(helper);
      _exit(kHelperRunning);
    }
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

// Whatever the pipe holds now, without waiting for more.
std::string ReadAvailable(int pipe_end) {
  std::string text;
  char buffer[4096];
  ssize_t count;
  while ((count = read(pipe_end, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

class Pipe {
 public:
  explicit Pipe(bool wanted) {
    if (wanted && pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    CloseWriteEnd();
    if (ends_[0] >= 0) close(ends_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  void CloseWriteEnd() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
};

// The helper's end from the wait status the go-between passed on; its exit code into
// `exit_code` where it exited.
HelperEnd EndOfHelper(int pipe_end, int* exit_code) {
  int status = 0;
  if (read(pipe_end, &status, sizeof status) != sizeof status) return HelperEnd::kFailed;
  if (!WIFEXITED(status)) return HelperEnd::kFailed;
  if (exit_code != nullptr) *exit_code = WEXITSTATUS(status);
  return WEXITSTATUS(status) == 0 ? HelperEnd::kSucceeded : HelperEnd::kFailed;
}

}  // namespace

HelperEnd StartDetached(const std::vector<std::string>& argv, std::chrono::milliseconds wait,
                        Overrun overrun, std::string* output, int* exit_code) {
  if (exit_code != nullptr) *exit_code = -1;
  if (argv.empty()) return HelperEnd::kNotStarted;
  const std::string program = ProgramPath(argv.front());
  if (program.empty()) return HelperEnd::kNotStarted;
  // Everything the children need is made before the fork: they must not allocate.
  std::vector<std::string> arguments = argv;
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  Pipe output_pipe(output != nullptr);
  Pipe status_pipe(true);
  if (status_pipe.read_end() < 0) return HelperEnd::kNotStarted;
  const pid_t go_between = fork();
  if (go_between < 0) return HelperEnd::kNotStarted;
  if (go_between == 0) {
    RunGoBetween(program.c_str(), pointers.data(), output_pipe.write_end(), status_pipe.write_end(),
                 wait.count(), overrun == Overrun::kEnd);
  }
  output_pipe.CloseWriteEnd();
  status_pipe.CloseWriteEnd();
  int status = 0;
  pid_t ended;
  do {
    ended = waitpid(go_between, &status, 0);
  } while (ended < 0 && errno == EINTR);
  if (output != nullptr && output_pipe.read_end() >= 0) {
    *output = ReadAvailable(output_pipe.read_end());
  }
  if (ended != go_between || !WIFEXITED(status)) return HelperEnd::kFailed;
  switch (WEXITSTATUS(status)) {
    case kHelperEnded:
      return EndOfHelper(status_pipe.read_end(), exit_code);
    case kHelperRunning:
      return HelperEnd::kStillRunning;
    case kHelperEndedAtWait:
      return HelperEnd::kEnded;
    default:
      return HelperEnd::kFailed;
  }
}

}  // namespace quastor::os
