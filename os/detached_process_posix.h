#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quastor::os {

// How a started helper program stands once the wait is over: kStillRunning, left to run on
// alone; kEnded, ended at the end of the wait because it had not answered.
enum class HelperEnd { kNotStarted, kSucceeded, kFailed, kStillRunning, kEnded };

// What becomes of a helper that is still running when the wait is over.
enum class Overrun {
  // It runs on alone: a program the user goes on working with (the mail program, the folder).
  kLeaveRunning,
  // It and every process it started are ended and reaped: a question that should have been
  // answered by then.
  kEnd,
};

// Starts the program argv[0] (found on PATH) with `argv`, in a session of its own with its
// standard streams on /dev/null and no other descriptor of this process: no signal of the
// program's terminal reaches it, and whoever reads the program's output does not wait for it.
// Waits at most `wait` for it to end; then, as `overrun` says, lets it run on (it outlives the
// program) or ends it. The bound holds even when the program itself ends during the wait.
// With `output`, its standard output goes there instead, as far as it came within the wait.
// With `exit_code`, the helper's own exit code where it ended by exiting (kSucceeded or
// kFailed), else -1. Blocks the calling thread for up to `wait`.
HelperEnd StartDetached(const std::vector<std::string>& argv, std::chrono::milliseconds wait,
                        Overrun overrun, std::string* output = nullptr, int* exit_code = nullptr);

}  // namespace quastor::os
