// The DLL search after HardenDllSearch, with a DLL of our own loaded by its bare name: not from
// the program's folder, the current folder or a relative PATH entry (nor the current folder
// named absolutely in PATH), but from an absolute PATH folder.

#include "os/dll_search.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace quastor::os {
namespace {

constexpr wchar_t kProbe[] = L"quastor_dll_probe.dll";

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The built probe, a host path as this Windows process reaches it: Wine maps drive Z: to /.
std::wstring ProbeSource() {
  std::wstring path = L"Z:" + Widen(QUASTOR_DLL_PROBE);
  for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
  return path;
}

std::wstring OwnFolder() {
  wchar_t path[32768];
  const DWORD length = GetModuleFileNameW(nullptr, path, 32768);
  const std::wstring own(path, length);
  return own.substr(0, own.find_last_of(L'\\'));
}

std::wstring LoadedFrom(HMODULE module) {
  wchar_t path[32768];
  return std::wstring(path, GetModuleFileNameW(module, path, 32768));
}

// A folder of its own under the temporary folder, removed with what is in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::wstring(temp) + L"quastor-dll-search-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~ScratchFolder() {
    // A current folder inside it could not be removed.
    SetCurrentDirectoryW(OwnFolder().c_str());
    WIN32_FIND_DATAW found;
    RemoveTree(path_, found);
  }
  const std::wstring& path() const { return path_; }
  std::wstring Make(const std::wstring& name) const {
    const std::wstring folder = path_ + L"\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
  }

 private:
  static void RemoveTree(const std::wstring& folder, WIN32_FIND_DATAW& found) {
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path, found);
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }
  std::wstring path_;
};

// A copy of the probe in a folder, removed again at the end.
class PlacedProbe {
 public:
  explicit PlacedProbe(const std::wstring& folder) : path_(folder + L"\\" + kProbe) {
    EXPECT_TRUE(CopyFileW(ProbeSource().c_str(), path_.c_str(), FALSE)) << GetLastError();
  }
  ~PlacedProbe() { DeleteFileW(path_.c_str()); }

 private:
  std::wstring path_;
};

// Loaded by its bare name: where from, or empty when it was not found.
std::wstring LoadProbeByName() {
  HMODULE module = LoadLibraryW(kProbe);
  if (module == nullptr) return {};
  const std::wstring from = LoadedFrom(module);
  EXPECT_NE(GetProcAddress(module, "quastor_dll_probe"), nullptr);
  FreeLibrary(module);
  return from;
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// One test: the hardening lasts for the life of the process.
TEST(DllSearch, OnlySystemAndAbsolutePathFoldersAfterHardening) {
  const ScratchFolder scratch;
  const std::wstring current = scratch.Make(L"current");
  const std::wstring on_path = scratch.Make(L"on-path");
  const std::wstring relative = scratch.Make(L"current\\relative");
  ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(
      L"PATH", (L"relative;" + current + L";\"" + on_path + L"\";C:\\windows\\system32").c_str()));

  {
    // The probe loads, and without the hardening the program's folder is searched.
    const PlacedProbe beside_the_program(OwnFolder());
    ASSERT_TRUE(SameFile(LoadProbeByName(), OwnFolder() + L"\\" + kProbe));

    HardenDllSearch();
    EXPECT_EQ(LoadProbeByName(), L"") << "taken from the program's folder";
  }
  {
    const PlacedProbe in_the_current_folder(current);
    const PlacedProbe in_a_relative_path_entry(relative);
    EXPECT_EQ(LoadProbeByName(), L"") << "taken from the current folder or a relative entry";

    const PlacedProbe in_a_path_folder(on_path);
    EXPECT_TRUE(SameFile(LoadProbeByName(), on_path + L"\\" + kProbe));
  }
  // The system folder still serves names without a path.
  HMODULE system = LoadLibraryW(L"version.dll");
  EXPECT_NE(system, nullptr);
  if (system != nullptr) FreeLibrary(system);
}

}  // namespace
}  // namespace quastor::os
