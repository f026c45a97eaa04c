#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quastor::os {

// How a started helper program stands once the wait is over.
enum class HelperEnd { kNotStarted, kSucceeded, kFailed, kStillRunning };

// Starts the program argv[0] (found on PATH) with `argv`, in a session of its own with its
// standard streams on /dev/null and no other descriptor of this process: it outlives the
// program, no signal of the program's terminal reaches it, and whoever reads the program's
// output does not wait for it. Waits at most `wait` for it to end, then lets it run on alone.
// With `output`, its standard output goes there instead, as far as it came within the wait.
// With `exit_code`, the helper's own exit code where it ended by exiting (kSucceeded or
// kFailed), else -1.
HelperEnd StartDetached(const std::vector<std::string>& argv, std::chrono::milliseconds wait,
                        std::string* output = nullptr, int* exit_code = nullptr);

}  // namespace quastor::os
