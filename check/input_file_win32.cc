#include "check/input_file.h"

#include "os/wide_path_win32.h"

#include <windows.h>

#include <limits>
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
    case ERROR_ACCESS_DENIED:
      return "keine Berechtigung zum Lesen, oder ein Ordner";
    case ERROR_SHARING_VIOLATION:
      return "von einem anderen Programm gesperrt";
    default:
      return "Lesefehler (Fehler " + std::to_string(error) + ")";
  }
}

}  // namespace

struct InputFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

InputFile::InputFile(const std::string& path) {
  const std::optional<std::wstring> wide = os::Utf8ToWide(path);
  if (!wide) {
    error_ = Describe(ERROR_INVALID_NAME);
    return;
  }
  // Others may go on reading, writing or removing it: the check only reads. The long-path form
  // reaches files deeper than MAX_PATH.
  const HANDLE file = CreateFileW(os::LongPathForm(*wide).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = Describe(GetLastError());
    return;
  }
  handle_ = std::make_unique<Handle>();
  handle_->file = file;
}

InputFile::~InputFile() = default;

bool InputFile::is_open() const { return handle_ != nullptr; }

long long InputFile::Read(unsigned char* buffer, std::size_t size) {
  if (!handle_) return -1;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD count = 0;
  if (!ReadFile(handle_->file, buffer, wanted, &count, nullptr)) {
    error_ = Describe(GetLastError());
    return -1;
  }
  return count;
}

}  // namespace quastor::check
