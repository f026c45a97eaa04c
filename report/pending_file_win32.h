#pragma once

#include <windows.h>

namespace quastor::report {

// Registers the handle of the temporary file of the replace under way for as long as the
// object lives, so that RemovePendingTemporaryFile can mark it for deletion from another
// thread. The handle must have been opened with DELETE access and stay open while the object
// lives. One file at a time: a second replace meanwhile goes unregistered.
class PendingFile {
 public:
  explicit PendingFile(HANDLE file);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Before the handle is closed.
  ~PendingFile();

 private:
  bool registered_ = false;
};

}  // namespace quastor::report
