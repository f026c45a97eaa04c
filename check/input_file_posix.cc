#include "check/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    default:
      return "Lesefehler (errno " + std::to_string(error) + ")";
  }
}

}  // namespace

struct InputFile::Handle {
  int descriptor = -1;
  ~Handle() {
    if (descriptor >= 0) close(descriptor);
  }
};

InputFile::InputFile(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error_ = Describe(errno);
    return;
  }
  handle_ = std::make_unique<Handle>();
  handle_->descriptor = descriptor;
  struct stat status {};
  if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
    error_ = Describe(EISDIR);
    handle_.reset();
    return;
  }
  // Read once from start to end: the kernel may read ahead and drop pages behind.
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() = default;

bool InputFile::is_open() const { return handle_ != nullptr; }

long long InputFile::Read(unsigned char* buffer, std::size_t size) {
  if (!handle_) return -1;
  for (;;) {
    const ssize_t count = read(handle_->descriptor, buffer, size);
    if (count >= 0) return count;
    if (errno == EINTR) continue;
    error_ = Describe(errno);
    return -1;
  }
}

}  // namespace quastor::check
