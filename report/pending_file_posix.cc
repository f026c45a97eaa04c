#include "report/pending_file_posix.h"

#include "report/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace quastor::report {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

enum SlotState : int { kFree, kFilling, kArmed, kReleasing };

// What a signal handler may read: written only while no handler can look at it (the state is
// not kArmed and no remover is inside).
struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<int> removers_inside{0};
  int folder = -1;  // the slot's own duplicate: the writer may close its descriptor any time
  char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

Slot pending;

// Async-signal-safe. The removers count and the writer's release (~PendingFile) order
// themselves through the sequentially consistent atomics: either the remover sees the slot no
// longer armed, or the writer sees the remover inside and waits before it closes the folder.
void RemoveArmedFile() {
  pending.removers_inside.fetch_add(1);
  if (pending.state.load() == kArmed) ::unlinkat(pending.folder, pending.name, 0);
  pending.removers_inside.fetch_sub(1);
}

void RemoveAndEndBySignal(int signal_number) {
  RemoveArmedFile();
  // The process ends as it would have without this handler: the default action of the signal,
  // delivered as soon as the handler returns and the signal is no longer blocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  ::raise(signal_number);
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveAndEndBySignal;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = SA_RESTART;  // interrupted calls go on, as without a handler
  for (const int signal_number : kEndingSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    // Ignored (nohup, a background job's SIGINT) or someone else's handler: left as it is.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

PendingFile::PendingFile(int folder, std::string_view name) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  if (name.size() >= sizeof pending.name) return;
  int expected = kFree;
  if (!pending.state.compare_exchange_strong(expected, kFilling)) return;
  pending.folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (pending.folder < 0) {
    pending.state.store(kFree);
    return;
  }
  std::memcpy(pending.name, name.data(), name.size());
  pending.name[name.size()] = '\0';
  pending.state.store(kArmed);
  registered_ = true;
}

PendingFile::~PendingFile() {
  if (!registered_) return;
  pending.state.store(kReleasing);
  // A remover on another thread finishes its unlinkat first; one that comes now does nothing.
  while (pending.removers_inside.load() > 0) std::this_thread::yield();
  ::close(pending.folder);
  pending.folder = -1;
  pending.state.store(kFree);
}

void RemovePendingTemporaryFile() { RemoveArmedFile(); }

}  // namespace quastor::report
