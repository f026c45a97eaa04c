#include "check/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace quastor::check {
namespace {

// The maker reads these in German, whatever the locale of the machine.
std::string Describe(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "Datei nicht gefunden";
    case EACCES:
    case EPERM:
      return "keine Berechtigung zum Lesen";
    case EISDIR:
      return "ist ein Ordner";
    case ENOSPC:
      return "kein Platz für die Zwischendatei";
    default:
      return "Lesefehler (errno " + std::to_string(error) + ")";
  }
}

long long ReadDescriptor(int descriptor, unsigned char* buffer, std::size_t size, int& error) {
  for (;;) {
    const ssize_t count = read(descriptor, buffer, size);
    if (count >= 0) return count;
    if (errno == EINTR) continue;
    error = errno;
    return -1;
  }
}

}  // namespace

struct InputFile::Handle {
  int descriptor = -1;
  bool owned = true;  // standard input stays open
  bool seekable = false;
  // A file on disk is read up to the size it had when it was opened: one read call for a small
  // report, without a second one that finds the end (a file still being written gives no more).
  std::uint64_t size = 0;  // 0: read to the end the system reports
  std::uint64_t position = 0;
  ~Handle() {
    if (owned && descriptor >= 0) close(descriptor);
  }
};

InputFile::InputFile(const std::string& path) {
  const bool standard_input = path == "-";
  const int descriptor = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error_ = Describe(errno);
    return;
  }
  handle_ = std::make_unique<Handle>();
  handle_->descriptor = descriptor;
  handle_->owned = !standard_input;
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    error_ = Describe(errno);
    handle_.reset();
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    error_ = Describe(EISDIR);
    handle_.reset();
    return;
  }
  handle_->seekable = S_ISREG(status.st_mode);
  if (handle_->seekable) handle_->size = static_cast<std::uint64_t>(status.st_size);
  // Read once from start to end: the kernel may read ahead and drop pages behind. A small
  // report is read in one call, where the advice would cost more than it saves.
  if (handle_->seekable && status.st_size > 1024 * 1024) {
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
}

InputFile::~InputFile() = default;

bool InputFile::is_open() const { return handle_ != nullptr; }

bool InputFile::seekable() const { return handle_ && handle_->seekable; }

bool InputFile::Rewind() {
  if (!seekable()) return false;
  handle_->position = 0;
  if (lseek(handle_->descriptor, 0, SEEK_SET) == 0) return true;
  error_ = Describe(errno);
  return false;
}

long long InputFile::Read(unsigned char* buffer, std::size_t size) {
  if (!handle_) return -1;
  if (handle_->size != 0) {
    if (handle_->position >= handle_->size) return 0;
    size =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, handle_->size - handle_->position));
  }
  int error = 0;
  const long long count = ReadDescriptor(handle_->descriptor, buffer, size, error);
  if (count < 0) error_ = Describe(error);
  if (count > 0) handle_->position += static_cast<std::uint64_t>(count);
  return count;
}

struct SpillFile::Handle {
  int descriptor = -1;
  ~Handle() {
    if (descriptor >= 0) close(descriptor);
  }
};

// O_TMPFILE: a file without a name from the start; where the file system lacks it, a name that
// is removed at once.
SpillFile::SpillFile() {
  const char* folder = std::getenv("TMPDIR");
  const std::string directory = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  int descriptor = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    std::string name = directory + "/brmskonf-check.XXXXXX";
    descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor >= 0) unlink(name.c_str());
  }
  if (descriptor < 0) {
    error_ = "keine Zwischendatei in " + directory + " (" + Describe(errno) + ")";
    return;
  }
  handle_ = std::make_unique<Handle>();
  handle_->descriptor = descriptor;
}

SpillFile::~SpillFile() = default;

bool SpillFile::is_open() const { return handle_ != nullptr; }

bool SpillFile::Write(const unsigned char* data, std::size_t size) {
  if (!handle_) return false;
  while (size > 0) {
    const ssize_t count = write(handle_->descriptor, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      error_ = "Zwischendatei: " + Describe(count < 0 ? errno : ENOSPC);
      return false;
    }
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool SpillFile::Rewind() {
  if (handle_ && lseek(handle_->descriptor, 0, SEEK_SET) == 0) return true;
  error_ = "Zwischendatei: " + Describe(errno);
  return false;
}

long long SpillFile::Read(unsigned char* buffer, std::size_t size) {
  if (!handle_) return -1;
  int error = 0;
  const long long count = ReadDescriptor(handle_->descriptor, buffer, size, error);
  if (count < 0) error_ = "Zwischendatei: " + Describe(error);
  return count;
}

}  // namespace quastor::check
