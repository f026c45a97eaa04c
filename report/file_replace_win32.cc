#include "report/file_replace.h"

#include "os/encoded_text_win32.h"
#include "os/wide_path_win32.h"
#include "report/pending_file_win32.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quastor::report {
namespace {

constexpr int kCreateAttempts = 100;

// Joined in UTF-16 and given to the W functions in the form that takes any length
// (os::LongPathForm): a folder named in characters the ANSI code page lacks, or one so deep
// that the hidden temporary name goes past MAX_PATH, works as any other.
std::wstring FilePath(const std::wstring& folder, std::wstring_view name) {
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path.push_back(L'\\');
  path.append(name);
  return os::LongPathForm(path);
}

// The file's name in UTF-16; the names Quastor writes are plain ASCII.
std::wstring WideName(std::string_view name) {
  return os::NativePathToWide(os::NativePath(std::string(name))).value_or(std::wstring());
}

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Close(); }
  HANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE handle) noexcept {
    Close();
    handle_ = handle;
  }
  bool Close() noexcept {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

struct FindCloser {
  HANDLE handle;
  ~FindCloser() {
    if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
  }
};

bool IsFolder(const std::wstring& folder) {
  const DWORD attributes = GetFileAttributesW(os::LongPathForm(folder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// --- Leftovers of killed runs ---

// Plain files only, never a folder or a link of that name. A run that is writing holds its
// temporary file open without sharing it, so the removal fails for a second Quastor started
// meanwhile; a killed run's handle is gone.
void RemoveLeftovers(const std::wstring& folder, std::string_view file_name) {
  WIN32_FIND_DATAW entry;
  const FindCloser listing{FindFirstFileW(FilePath(folder, L"*").c_str(), &entry)};
  if (listing.handle == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> names;
  do {
    constexpr DWORD kNotAPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if ((entry.dwFileAttributes & kNotAPlainFile) != 0) continue;
    const std::optional<os::NativePath> name = os::WideToNativePath(entry.cFileName);
    if (name && IsLeftoverName(name->view(), file_name)) names.emplace_back(entry.cFileName);
  } while (FindNextFileW(listing.handle, &entry));
  for (const std::wstring& name : names) {
    const std::wstring path = FilePath(folder, name);
    // Hidden and perhaps read-only as it was left; only our own attributes are taken off.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
  }
}

// --- The file being replaced ---

// The system's own words for an error, in the language of Windows, without the line end.
std::string ErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  const std::string code = "(" + std::to_string(error) + ")";
  const std::optional<os::Utf8Text> utf8 = os::WideToUtf8(text);
  return utf8 && !utf8->empty() ? utf8->bytes() + " " + code : "Fehler " + code;
}

// What an error of a step means; `denied` is the fault a refused access means at that step.
WriteResult FaultOf(DWORD error, WriteFault denied) {
  WriteFault fault = WriteFault::kOther;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
      fault = WriteFault::kFolderMissing;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
      fault = denied;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      fault = WriteFault::kDiskFull;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      fault = WriteFault::kPathTooLong;
      break;
    default:
      break;
  }
  return WriteResult{fault, ErrorText(error)};
}

// Refused where opening it for writing would be: a write-protected file or a folder of that
// name. The attributes of a replaced file are kept (without "hidden" of the temporary file).
WriteResult ExistingFileAllowsWriting(const std::wstring& path, DWORD& kept_attributes) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    kept_attributes = FILE_ATTRIBUTE_NORMAL;
    return error == ERROR_FILE_NOT_FOUND ? WriteResult{}
                                         : FaultOf(error, WriteFault::kFolderNotWritable);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return WriteResult{WriteFault::kNameTaken, ErrorText(ERROR_ACCESS_DENIED)};
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return WriteResult{WriteFault::kFileWriteProtected, ErrorText(ERROR_ACCESS_DENIED)};
  }
  kept_attributes = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (kept_attributes == 0) kept_attributes = FILE_ATTRIBUTE_NORMAL;
  return WriteResult{};
}

// --- The temporary file ---

// A hidden file in the folder, opened without sharing; removed unless it has been moved into
// place. DELETE access: the end of the session removes it through this handle
// (RemovePendingTemporaryFile).
class TemporaryFile {
 public:
  TemporaryFile(const std::wstring& folder, std::string_view file_name) {
    // CREATE_NEW makes the name unique, so the seed only has to differ most of the time.
    std::mt19937_64 random(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        GetCurrentProcessId());
    for (int attempt = 0; attempt < kCreateAttempts && !handle_; ++attempt) {
      path_ =
          FilePath(folder, WideName(TemporaryFileName(file_name, RandomTemporarySuffix(random))));
      handle_.Reset(CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN, nullptr));
      if (!handle_ && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    created_ = static_cast<bool>(handle_);
    if (!created_) error_ = GetLastError();
    if (created_) pending_.emplace(handle_.get());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!created_ || moved_) return;
    pending_.reset();
    handle_.Close();
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path_.c_str());
  }

  bool created() const { return created_; }
  // Why it could not be created, flushed or moved.
  DWORD error() const { return error_; }
  HANDLE handle() const { return handle_.get(); }

  // Flushed to disk and closed, then moved over the file with its attributes.
  bool MoveTo(const std::wstring& target, DWORD attributes) {
    if (!FlushFileBuffers(handle_.get())) return Failed();
    pending_.reset();
    if (!handle_.Close()) return Failed();
    if (!SetFileAttributesW(path_.c_str(), attributes)) return Failed();
    moved_ = MoveFileExW(path_.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    return moved_ || Failed();
  }

 private:
  std::wstring path_;
  UniqueHandle handle_{INVALID_HANDLE_VALUE};
  bool Failed() {
    error_ = GetLastError();
    return false;
  }

  bool created_ = false;
  bool moved_ = false;
  DWORD error_ = ERROR_SUCCESS;
  std::optional<PendingFile> pending_;  // let go of before the handle is closed
};

// A full disk shows here or in FlushFileBuffers; `error` is set when the write fails.
bool WriteAll(HANDLE file, std::string_view bytes, DWORD& error) {
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() < MAXDWORD ? static_cast<DWORD>(bytes.size()) : MAXDWORD;
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr)) {
      error = GetLastError();
      return false;
    }
    if (written == 0) {
      error = ERROR_DISK_FULL;
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

WriteResult ReplaceFileWhole(const std::string& folder, std::string_view file_name,
                             const ContentProducer& produce) {
  const std::optional<std::wstring> wide_folder = os::NativePathToWide(os::NativePath(folder));
  if (!wide_folder || wide_folder->empty()) return WriteResult{WriteFault::kFolderMissing, ""};
  if (!IsFolder(*wide_folder)) {
    return WriteResult{WriteFault::kFolderMissing, ErrorText(ERROR_PATH_NOT_FOUND)};
  }
  RemoveLeftovers(*wide_folder, file_name);

  const std::wstring target = FilePath(*wide_folder, WideName(file_name));
  DWORD kept_attributes = FILE_ATTRIBUTE_NORMAL;
  if (WriteResult allowed = ExistingFileAllowsWriting(target, kept_attributes); !allowed) {
    return allowed;
  }

  TemporaryFile temporary(*wide_folder, file_name);
  if (!temporary.created()) return FaultOf(temporary.error(), WriteFault::kFolderNotWritable);
  const HANDLE file = temporary.handle();
  DWORD error = ERROR_SUCCESS;
  if (!produce([file, &error](std::string_view bytes) { return WriteAll(file, bytes, error); })) {
    return error != ERROR_SUCCESS ? FaultOf(error, WriteFault::kFolderNotWritable)
                                  : WriteResult{WriteFault::kOther, ""};
  }
  if (!temporary.MoveTo(target, kept_attributes)) {
    return FaultOf(temporary.error(), WriteFault::kFileWriteProtected);
  }
  return WriteResult{};
}

}  // namespace quastor::report
