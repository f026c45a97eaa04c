/*
 * Gives paths a form that is not bound by MAX_PATH, and finds the running program's own path.
 * LongPathForm classifies the path by its root, and NormalisedComponents then rebuilds the rest
 * from views into the caller's text. Both kinds of slash count as separators throughout.
 */
#include "wide_path_win32.h"

#include <windows.h>

#include <vector>

namespace quastor::os {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveAbsolute(std::wstring_view path) {
  const bool letter = path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') ||
                                           (path[0] >= L'a' && path[0] <= L'z'));
  return letter && path[1] == L':' && IsSeparator(path[2]);
}

bool IsUnc(std::wstring_view path) {
  return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

bool IsDeviceOrVerbatim(std::wstring_view path) {
  return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
         (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]);
}

// The components of `path` separated by "\" after the first `kept_root` ones (the drive, or
// the server and the share), which ".." never takes away.
std::wstring NormalisedComponents(std::wstring_view path, std::size_t kept_root) {
  std::vector<std::wstring_view> components;
  while (!path.empty()) {
    std::size_t end = 0;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::wstring_view component = path.substr(0, end);
    path.remove_prefix(end < path.size() ? end + 1 : end);
    if (component.empty() || component == L".") continue;
    if (component == L"..") {
      // With one root component kept, "C:\a\..\..\b" drops "a" at the first ".."; the second finds
      // only "C:" left and does nothing, which gives "C:\b".
      if (components.size() > kept_root) components.pop_back();
      continue;
    }
    components.push_back(component);
  }
  std::wstring joined;
  for (const std::wstring_view component : components) {
    if (!joined.empty()) joined.push_back(L'\\');
    joined.append(component);
  }
  // The root folder itself, not the drive or share as a device.
  if (components.size() <= kept_root) joined.push_back(L'\\');
  return joined;
}

}  // namespace

std::wstring LongPathForm(std::wstring_view path) {
  // The device check must come before IsUnc, which would also accept "\\?\C:\a" because its third
  // character is no separator.
  if (path.size() < kLongPathFrom || IsDeviceOrVerbatim(path)) return std::wstring(path);
  if (IsDriveAbsolute(path)) return L"\\\\?\\" + NormalisedComponents(path, 1);
  if (IsUnc(path)) return L"\\\\?\\UNC\\" + NormalisedComponents(path.substr(2), 2);
  return std::wstring(path);
}

std::wstring OwnProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A result that fills the buffer means the path was cut off, so only a shorter one is
    // complete. The buffer doubles from 260 characters, and the last attempt is made with 33280.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    // Paths end at 32767 characters.
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace quastor::os
