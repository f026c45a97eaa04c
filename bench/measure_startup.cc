// Start-up time of a GUI program: from just before its exec to the moment the X server maps
// its first top-level window, appended as "<ms to map> <peak RSS KiB> <CPU ms>" to a result
// file. The CPU time (user and system) runs until the program is ended, shortly after the map.
//
//   bench_measure_startup <result file> <window title> <command> [arguments...]
//
// The probe subscribes to SubstructureNotify on the root window before it forks, so the
// MapNotify of a new top-level window (a child of the root; override-redirect windows such as
// menus do not count) reaches it without polling. Under a bare X server without a window
// manager a mapped top-level window is visible at once. The first mapped window must carry the
// given title, so that an error box shown instead of the form is not measured as start-up.
// The program is then ended with SIGTERM; its peak memory comes from wait4. Fails when the
// program exits, nothing is mapped within 20 seconds, or the title differs.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(20);

// Waits for the MapNotify of a top-level window; None on time-out or when the child exits.
Window WaitForTopLevelMap(Display* display, pid_t child) {
  const Window root = DefaultRootWindow(display);
  const auto deadline = Clock::now() + kTimeout;
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
        return event.xmap.window;
      }
    }
    if (waitpid(child, nullptr, WNOHANG) == child) return None;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return None;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // Short slices so that an early exit of the child is noticed.
    poll(&fd, 1, left.count() < 100 ? static_cast<int>(left.count()) : 100);
  }
}

std::string WindowTitle(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return "";
  std::string title = name;
  XFree(name);
  return title;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <result file> <window title> <command> [arguments...]\n",
                 argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "bench_measure_startup: cannot open the display\n");
    return 2;
  }
  fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto start = Clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[3], argv + 3);
    std::perror(argv[3]);
    _exit(127);
  }
  const Window mapped = WaitForTopLevelMap(display, child);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const std::string title = mapped != None ? WindowTitle(display, mapped) : "";

  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  XCloseDisplay(display);
  if (mapped == None) {
    std::fprintf(stderr, "bench_measure_startup: %s mapped no window\n", argv[3]);
    return 1;
  }
  if (title != argv[2]) {
    std::fprintf(stderr, "bench_measure_startup: %s mapped \"%s\" first, not \"%s\"\n", argv[3],
                 title.c_str(), argv[2]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "a");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const double cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  std::fprintf(out, "%.3f %ld %.1f\n", ms, usage.ru_maxrss, cpu_ms);
  std::fclose(out);
  return 0;
}
