#include "report/pending_file_win32.h"

#include "report/file_replace.h"

namespace quastor::report {
namespace {

// Held while the handle is used from outside the writing thread, so that the writer never
// closes it under the remover.
SRWLOCK pending_lock = SRWLOCK_INIT;
HANDLE pending_file = nullptr;

}  // namespace

PendingFile::PendingFile(HANDLE file) {
  AcquireSRWLockExclusive(&pending_lock);
  if (pending_file == nullptr) {
    pending_file = file;
    registered_ = true;
  }
  ReleaseSRWLockExclusive(&pending_lock);
}

PendingFile::~PendingFile() {
  if (!registered_) return;
  AcquireSRWLockExclusive(&pending_lock);
  pending_file = nullptr;
  ReleaseSRWLockExclusive(&pending_lock);
}

// Marks the file for deletion through the writer's own handle, which holds it without sharing
// (a second Quastor must not remove a file still being written): Windows deletes it once that
// handle is closed, at the latest when the process ends. The writer's next steps then fail.
void RemovePendingTemporaryFile() {
  AcquireSRWLockExclusive(&pending_lock);
  if (pending_file != nullptr) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(pending_file, FileDispositionInfo, &disposition, sizeof disposition);
  }
  ReleaseSRWLockExclusive(&pending_lock);
}

}  // namespace quastor::report
