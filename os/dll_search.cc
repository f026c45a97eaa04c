/*
 * Splits a PATH value at its semicolons in a single pass and keeps, in order, the entries whose
 * first characters fix a drive root or a share, judging by the text alone, so a folder that does
 * not exist is returned as well.
 */
#include "dll_search.h"

namespace quastor::os {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool IsAbsoluteFolder(std::wstring_view entry) {
  const bool drive_path =
      entry.size() >= 3 && IsAsciiLetter(entry[0]) && entry[1] == L':' && IsSeparator(entry[2]);
  const bool share =
      entry.size() >= 3 && IsSeparator(entry[0]) && IsSeparator(entry[1]) && !IsSeparator(entry[2]);
  return drive_path || share;
}

}  // namespace

std::vector<std::wstring> AbsoluteFoldersOfPath(std::wstring_view path_value) {
  std::vector<std::wstring> folders;
  std::wstring entry;
  bool quoted = false;
  const auto end_entry = [&] {
    if (IsAbsoluteFolder(entry)) folders.push_back(entry);
    entry.clear();
  };
  for (const wchar_t c : path_value) {
    // Quotes let a folder's name hold a ';'; they are not part of the name.
    if (c == L'"') {
      // Only the state flips: "C:\a;b";bin gives C:\a;b, and bin is dropped as relative.
      quoted = !quoted;
    } else if (c == L';' && !quoted) {
      end_entry();
    } else {
      entry += c;
    }
  }
  // The last entry has no ';' behind it to end it.
  end_entry();
  return folders;
}

}  // namespace quastor::os
