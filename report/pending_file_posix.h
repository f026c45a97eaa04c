#pragma once

#include <string_view>

namespace quastor::report {

// Registers the temporary file <folder>/<name> of the replace under way for as long as the
// object lives. SIGTERM (a logout), SIGINT and SIGHUP then remove it before the process ends
// by the signal, as it would have ended without the handler; the signal may arrive on any
// thread. The handlers are installed at the first registration, over the default action only:
// a signal the process ignores stays ignored. One file at a time: a second replace in another
// thread meanwhile goes unregistered, and what it leaves the next run removes.
class PendingFile {
 public:
  PendingFile(int folder, std::string_view name);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // After the file has been renamed into place or removed.
  ~PendingFile();

 private:
  bool registered_ = false;
};

}  // namespace quastor::report
