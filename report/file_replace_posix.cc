#include "report/file_replace.h"

#include "report/pending_file_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quastor::report {
namespace {

class UniqueFd {
 public:
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  int release() noexcept { return std::exchange(fd_, -1); }
  void reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* listing) const noexcept { ::closedir(listing); }
};

constexpr int kCreateAttempts = 100;

// --- Leftovers of killed runs ---

std::vector<std::string> LeftoverNames(int folder, std::string_view file_name) {
  std::vector<std::string> names;
  UniqueFd listing_fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing_fd) return names;
  const std::unique_ptr<DIR, DirCloser> listing(::fdopendir(listing_fd.get()));
  if (!listing) return names;
  listing_fd.release();  // closedir closes it
  while (const dirent* entry = ::readdir(listing.get())) {
    if (IsLeftoverName(entry->d_name, file_name)) names.emplace_back(entry->d_name);
  }
  return names;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Only the user's own regular files: a symbolic link, a folder or another user's file of that
// name is not ours to remove. A run that is writing holds a lock on its temporary file, so a
// second Quastor started meanwhile leaves it alone; a killed run's lock is gone.
void RemoveLeftover(int folder, const std::string& name) {
  struct stat listed {};
  if (::fstatat(folder, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISREG(listed.st_mode) || listed.st_uid != ::geteuid()) return;
  const UniqueFd file(
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (!file || ::fstat(file.get(), &opened) != 0 || !SameFile(listed, opened)) return;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
  ::unlinkat(folder, name.c_str(), 0);
}

void RemoveLeftovers(int folder, std::string_view file_name) {
  for (const std::string& name : LeftoverNames(folder, file_name)) RemoveLeftover(folder, name);
}

bool SameFolder(int a, int b) {
  struct stat status_a {};
  struct stat status_b {};
  return ::fstat(a, &status_a) == 0 && ::fstat(b, &status_b) == 0 && SameFile(status_a, status_b);
}

// --- The file being replaced ---

struct Target {
  std::string folder;
  std::string name;
};

// A report reached through a symbolic link is written where the link leads, as opening the
// path for writing would; the temporary file goes beside the real file so that the rename
// stays within one folder. A link that leads nowhere is refused.
std::optional<Target> ResolveTarget(int folder_fd, const std::string& folder,
                                    std::string_view file_name) {
  Target target{folder, std::string(file_name)};
  struct stat status {};
  if (::fstatat(folder_fd, target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(status.st_mode)) {
    return target;
  }
  const std::unique_ptr<char, decltype(&std::free)> resolved(
      ::realpath((folder + '/' + target.name).c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  const std::string path(resolved.get());
  const std::size_t slash = path.rfind('/');
  target.folder = slash == 0 ? "/" : path.substr(0, slash);
  target.name = path.substr(slash + 1);
  return target;
}

// The system's words for an error number, in English whatever the locale, so that they read the
// same in every support mail.
std::string ErrorText(int error) {
  const char* description = ::strerrordesc_np(error);
  return description != nullptr ? description : "error " + std::to_string(error);
}

// What an error of a step means; `denied` is the fault a refused access means at that step.
WriteResult FaultOf(int error, WriteFault denied) {
  WriteFault fault = WriteFault::kOther;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      fault = WriteFault::kFolderMissing;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      fault = denied;
      break;
    case ENOSPC:
    case EDQUOT:
      fault = WriteFault::kDiskFull;
      break;
    case ENAMETOOLONG:
      fault = WriteFault::kPathTooLong;
      break;
    case EISDIR:
      fault = WriteFault::kNameTaken;
      break;
    default:
      break;
  }
  return WriteResult{fault, ErrorText(error)};
}

// The file is refused where opening it for writing would be: a write-protected file or a
// folder of that name. Its permissions are kept, as they are when a file is overwritten.
WriteResult ExistingFileAllowsWriting(int folder, const std::string& name,
                                      std::optional<mode_t>& kept_mode) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? WriteResult{} : FaultOf(errno, WriteFault::kFolderNotWritable);
  }
  if (S_ISDIR(status.st_mode)) return FaultOf(EISDIR, WriteFault::kNameTaken);
  if (!S_ISREG(status.st_mode)) return WriteResult{};
  if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) {
    return FaultOf(errno, WriteFault::kFileWriteProtected);
  }
  kept_mode = status.st_mode & 0777;
  return WriteResult{};
}

// --- The temporary file ---

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
 public:
  TemporaryFile(int folder, std::string_view file_name) : folder_(folder) {
    // O_EXCL makes the name unique, so the seed only has to differ most of the time.
    std::mt19937_64 random(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(::getpid()));
    for (int attempt = 0; attempt < kCreateAttempts && !fd_; ++attempt) {
      name_ = TemporaryFileName(file_name, RandomTemporarySuffix(random));
      // 0666: the umask and a default ACL of the folder apply as to any new file.
      fd_.reset(::openat(folder_, name_.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (!fd_ && errno != EEXIST) break;
    }
    if (!fd_) {
      error_ = errno;
      return;
    }
    ::flock(fd_.get(), LOCK_EX | LOCK_NB);  // see RemoveLeftover
    pending_.emplace(folder_, name_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  // Removes the file before pending_ lets go of it.
  ~TemporaryFile() {
    if (fd_ && !renamed_) ::unlinkat(folder_, name_.c_str(), 0);
  }

  bool created() const { return static_cast<bool>(fd_); }
  // Why it could not be created.
  int error() const { return error_; }
  int fd() const { return fd_.get(); }

  bool RenameTo(const std::string& name) {
    renamed_ = ::renameat(folder_, name_.c_str(), folder_, name.c_str()) == 0;
    return renamed_;
  }

 private:
  int folder_;
  std::string name_;
  UniqueFd fd_{-1};
  bool renamed_ = false;
  int error_ = 0;
  // Removed by a signal that ends the process while the file is being written.
  std::optional<PendingFile> pending_;
};

// A full disk shows here or in fsync; `error` is set when the write fails.
bool WriteAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

WriteResult ReplaceFileWhole(const std::string& folder, std::string_view file_name,
                             const ContentProducer& produce) {
  const UniqueFd desktop(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!desktop) return FaultOf(errno, WriteFault::kFolderNotWritable);
  RemoveLeftovers(desktop.get(), file_name);

  const std::optional<Target> target = ResolveTarget(desktop.get(), folder, file_name);
  if (!target) return FaultOf(errno, WriteFault::kFileWriteProtected);
  const UniqueFd target_folder(::open(target->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!target_folder) return FaultOf(errno, WriteFault::kFolderNotWritable);
  // A report that is a link has its temporary file beside the link's target: a killed run left
  // it there.
  if (!SameFolder(desktop.get(), target_folder.get())) {
    RemoveLeftovers(target_folder.get(), file_name);
  }
  std::optional<mode_t> kept_mode;
  if (WriteResult allowed = ExistingFileAllowsWriting(target_folder.get(), target->name, kept_mode);
      !allowed) {
    return allowed;
  }

  TemporaryFile temporary(target_folder.get(), file_name);
  if (!temporary.created()) return FaultOf(temporary.error(), WriteFault::kFolderNotWritable);
  // Some file systems (FAT, some network shares) have no modes to set; that is no failure.
  if (kept_mode) ::fchmod(temporary.fd(), *kept_mode);
  const int fd = temporary.fd();
  int error = 0;
  if (!produce([fd, &error](std::string_view bytes) { return WriteAll(fd, bytes, error); })) {
    return error != 0 ? FaultOf(error, WriteFault::kFolderNotWritable)
                      : WriteResult{WriteFault::kOther, ""};
  }
  if (::fsync(fd) != 0) return FaultOf(errno, WriteFault::kFolderNotWritable);
  if (!temporary.RenameTo(target->name)) return FaultOf(errno, WriteFault::kFileWriteProtected);
  // The new file is in place and cannot be taken back; syncing the folder only makes the
  // rename itself survive a power cut sooner, where the file system supports it.
  ::fsync(target_folder.get());
  return WriteResult{};
}

}  // namespace quastor::report
