// The shell opens the folder in Explorer with the file selected.
#include "show_in_folder.h"

#include "encoded_text_win32.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <memory>

namespace quastor::os {
namespace {

struct ItemListDeleter {
  void operator()(PIDLIST_ABSOLUTE item) const noexcept { ILFree(item); }
};
using OwnedItemList = std::unique_ptr<ITEMIDLIST_ABSOLUTE, ItemListDeleter>;

// The shell's calls want COM on the thread; undone only where this call set it up.
class ComOnThread {
 public:
  ComOnThread()
      : initialised_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ~ComOnThread() {
    if (initialised_) CoUninitialize();
  }
  ComOnThread(const ComOnThread&) = delete;
  ComOnThread& operator=(const ComOnThread&) = delete;

 private:
  bool initialised_;
};

}  // namespace

bool ShowFileInFolder(const NativePath& folder, const std::string& file_name) {
  const std::optional<std::wstring> path =
      NativePathToWide(NativePath(folder.bytes() + '\\' + file_name));
  if (!path) return false;
  const ComOnThread com;
  const OwnedItemList item(ILCreateFromPathW(path->c_str()));
  if (item == nullptr) return false;
  return SUCCEEDED(SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0));
}

}  // namespace quastor::os
