#include "check/console.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <shellapi.h>

#include <memory>

namespace quastor::check {
namespace {

struct LocalFreer {
  void operator()(LPWSTR* block) const noexcept { LocalFree(block); }
};

std::string WideToUtf8(const wchar_t* text, int length) {
  if (length <= 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
  }
  return result;
}

std::wstring ToWide(std::string_view bytes, unsigned code_page) {
  const int length = static_cast<int>(bytes.size());
  if (length == 0) return std::wstring();
  const int size = MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(code_page, 0, bytes.data(), length, result.data(), size);
  return result;
}

HANDLE Handle(Stream stream) {
  return GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// A console shows UTF-16 through WriteConsoleW whatever its code page; a file or a pipe gets
// UTF-8, which is what a script or a ticket system reading it expects.
void Write(Stream stream, std::string_view utf8) {
  const HANDLE handle = Handle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = ToWide(utf8, CP_UTF8);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  while (!utf8.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    utf8.remove_prefix(written);
  }
}

}  // namespace

void PrepareConsole() {}

// The wide command line, so that a file name outside the ANSI code page is found too.
std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreer> words(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!words) return arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(WideToUtf8(words.get()[i], static_cast<int>(wcslen(words.get()[i]))));
  }
  return arguments;
}

std::string ArgumentToUtf8(const std::string& argument) { return argument; }

bool CodePageKnown(unsigned code_page) { return IsValidCodePage(code_page) != FALSE; }

std::string DecodeToUtf8(std::string_view bytes, unsigned code_page) {
  const std::wstring wide = ToWide(bytes, code_page);
  return WideToUtf8(wide.data(), static_cast<int>(wide.size()));
}

void WriteForPerson(Stream stream, std::string_view utf8) { Write(stream, utf8); }

void WriteForProgram(Stream stream, std::string_view utf8) { Write(stream, utf8); }

}  // namespace quastor::check
