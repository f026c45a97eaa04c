// The shell's file-system folder of the user's desktop items.
#include "desktop_folder_path.h"

#include "encoded_text_win32.h"
#include "wide_path_win32.h"

#include <windows.h>
// after windows.h, whose types they use
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <optional>

namespace quastor::os {
namespace {

struct ShellMemoryFree {
  void operator()(wchar_t* memory) const noexcept { CoTaskMemFree(memory); }
};

// The folder as it is now, following the user's redirection (User Shell Folders), not created
// when missing: a missing desktop is reported. Asked for in UTF-16: the ANSI form best-fits what
// the code page lacks, and "Łukasz" would name another user's folder "Lukasz". Its length has
// no cap.
std::optional<std::wstring> ShellDesktopFolder() {
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path);
  const std::unique_ptr<wchar_t, ShellMemoryFree> owned(path);
  if (FAILED(result) || path == nullptr || *path == L'\0') return std::nullopt;
  return std::wstring(path);
}

bool IsExistingFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(LongPathForm(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

NativePath ExistingDesktopFolder() {
  const std::optional<std::wstring> path = ShellDesktopFolder();
  if (!path || !IsExistingFolder(*path)) return {};
  return WideToNativePath(*path).value_or(NativePath());
}

}  // namespace quastor::os
