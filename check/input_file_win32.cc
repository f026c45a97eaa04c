/*
 * Reads an input and keeps a temporary file through Win32 handles, both classes built the same
 * way. A constructor opens and creates handle_ only on success, so a null handle_ means not open,
 * and error_ then holds the German reason. Reads of both classes go through ReadHandle, which
 * hands the system's error code back for its caller to word, and rewinds go through SeekToStart.
 * The nested Handle closes its handle when the object goes.
 */
#include "check/input_file.h"

#include "os/encoded_text_win32.h"
#include "os/wide_path_win32.h"

#include <windows.h>

#include <algorithm>
#include <optional>

namespace quastor::check {
namespace {

// The maker reads these in German, whatever the language of the machine.
std::string Describe(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return "Datei nicht gefunden";
    // Opening a folder with CreateFileW and without backup semantics fails with this same code, so
    // the text has to name both causes.
    case ERROR_ACCESS_DENIED:
      return "keine Berechtigung zum Lesen, oder ein Ordner";
    case ERROR_SHARING_VIOLATION:
      return "von einem anderen Programm gesperrt";
    case ERROR_DISK_FULL:
      return "kein Platz für die Zwischendatei";
    default:
      return "Lesefehler (Fehler " + std::to_string(error) + ")";
  }
}

// Bytes read, 0 at the end (a pipe whose writer is gone ends so too), -1 on a failure.
long long ReadHandle(HANDLE handle, unsigned char* buffer, std::size_t size, DWORD& error) {
  // ReadFile takes a 32-bit count, so a larger request is cut to 1 GiB; a plain cast would turn 4
  // GiB into 0, which looks like the end. The caller has to accept fewer bytes than it asked for
  // and read again.
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD count = 0;
  if (ReadFile(handle, buffer, wanted, &count, nullptr)) return count;
  error = GetLastError();
  // `error` stays set even when the result is 0, so callers look at the count first.
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
}

bool SeekToStart(HANDLE handle) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) != FALSE;
}

}  // namespace

struct InputFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool owned = true;  // standard input stays open
  bool seekable = false;
  ~Handle() {
    if (owned && file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

InputFile::InputFile(const std::string& path) {
  HANDLE file = INVALID_HANDLE_VALUE;
  const bool standard_input = path == "-";
  if (standard_input) {
    file = GetStdHandle(STD_INPUT_HANDLE);
    // GetStdHandle gives null when the process has no standard input and INVALID_HANDLE_VALUE on a
    // failure; made one value, both are caught by the check below.
    if (file == nullptr) file = INVALID_HANDLE_VALUE;
  } else {
    const std::optional<std::wstring> wide = os::NativePathToWide(os::NativePath(path));
    if (!wide) {
      error_ = Describe(ERROR_INVALID_NAME);
      return;
    }
    // Others may go on reading, writing or removing it: the check only reads. The long-path
    // form reaches files deeper than MAX_PATH.
    file = CreateFileW(os::LongPathForm(*wide).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    // A null standard input leaves no last error behind, so a fixed code is used for it.
    error_ = Describe(standard_input ? ERROR_INVALID_HANDLE : GetLastError());
    return;
  }
  handle_ = std::make_unique<Handle>();
  handle_->file = file;
  handle_->owned = !standard_input;
  handle_->seekable = GetFileType(file) == FILE_TYPE_DISK;
}

// Defaulted here and not in the header: unique_ptr can delete a Handle only where the type is
// complete.
InputFile::~InputFile() = default;

bool InputFile::is_open() const { return handle_ != nullptr; }

bool InputFile::seekable() const { return handle_ && handle_->seekable; }

bool InputFile::Rewind() {
  if (!seekable()) return false;
  if (SeekToStart(handle_->file)) return true;
  error_ = Describe(GetLastError());
  return false;
}

long long InputFile::Read(unsigned char* buffer, std::size_t size) {
  if (!handle_) return -1;
  DWORD error = 0;
  const long long count = ReadHandle(handle_->file, buffer, size, error);
  if (count < 0) error_ = Describe(error);
  return count;
}

struct SpillFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

// In the user's temporary folder, shared with no one and deleted when its handle is closed.
SpillFile::SpillFile() {
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  // With 0 as its number, GetTempFileNameW picks an unused name and creates an empty file under
  // it, which CreateFileW then opens again.
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"bck", 0, name) == 0) {
    error_ = "keine Zwischendatei (" + Describe(GetLastError()) + ")";
    return;
  }
  const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = "keine Zwischendatei (" + Describe(GetLastError()) + ")";
    // Without an open handle nothing deletes on close, so the empty file is removed by name, and
    // only after GetLastError was read, since this call may change it.
    DeleteFileW(name);
    return;
  }
  handle_ = std::make_unique<Handle>();
  handle_->file = file;
}

SpillFile::~SpillFile() = default;

bool SpillFile::is_open() const { return handle_ != nullptr; }

bool SpillFile::Write(const unsigned char* data, std::size_t size) {
  if (!handle_) return false;
  while (size > 0) {
    // Cut as in ReadHandle: 2.5 GiB go out as 1, 1 and 0.5 GiB, each round moving on by what was
    // really written.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle_->file, data, wanted, &written, nullptr) || written == 0) {
      error_ = "Zwischendatei: " + Describe(GetLastError());
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// Reading and writing share one file pointer: without this step Read would start behind the last
// byte written, and a Write after it overwrites from the start.
bool SpillFile::Rewind() {
  if (handle_ && SeekToStart(handle_->file)) return true;
  error_ = "Zwischendatei: " + Describe(GetLastError());
  return false;
}

long long SpillFile::Read(unsigned char* buffer, std::size_t size) {
  if (!handle_) return -1;
  DWORD error = 0;
  const long long count = ReadHandle(handle_->file, buffer, size, error);
  if (count < 0) error_ = "Zwischendatei: " + Describe(error);
  return count;
}

}  // namespace quastor::check
