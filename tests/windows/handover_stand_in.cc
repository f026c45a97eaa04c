// Stands in for the 32-bit quastor.exe in the hand-over tests: writes the arguments it was
// started with into "started.txt" beside itself (UTF-8, one a line), stays a moment so that the
// test can look at the screen meanwhile, and ends with exit code 42.
#include <windows.h>
// after windows.h, whose types it uses
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();
  return bytes;
}

}  // namespace

int main() {
  wchar_t own[32768];
  const DWORD length = GetModuleFileNameW(nullptr, own, 32768);
  if (length == 0 || length >= 32768) return 3;
  std::wstring record(own, length);
  record = record.substr(0, record.find_last_of(L'\\') + 1) + L"started.txt";

  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return 4;
  FILE* out = _wfopen(record.c_str(), L"wb");
  if (out == nullptr) return 5;
  for (int i = 1; i < count; ++i) std::fprintf(out, "%s\n", Utf8(arguments[i]).c_str());
  std::fclose(out);
  LocalFree(arguments);
  Sleep(3000);
  return 42;
}
