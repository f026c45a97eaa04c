#pragma once

#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace quastor::report {

// Takes the next piece of a file's bytes; false when it could not be written.
using ByteSink = std::function<bool(std::string_view)>;
// Hands every byte of the new file to the sink, in order; false to give up.
using ContentProducer = std::function<bool(const ByteSink&)>;

// Why a file could not be written, as far as the system tells.
enum class WriteFault {
  kNone,
  kFolderMissing,       // the folder is gone (or was never one)
  kFolderNotWritable,   // no right to make a file in the folder, or a read-only medium
  kFileWriteProtected,  // the existing file is write-protected
  kNameTaken,           // a folder or another object has the file's name
  kDiskFull,            // no space left (or the user's quota is used up)
  kPathTooLong,         // the system does not take a path of this length
  kOther,
};

// The outcome of a write: true when the file is in place; otherwise its fault and the
// system's own words for it (empty where the system said nothing).
struct WriteResult {
  WriteFault fault = WriteFault::kNone;
  std::string system_message;
  explicit operator bool() const { return fault == WriteFault::kNone; }
};

// Replaces <folder>/<file_name> so that it is either the old file or the complete new one.
// `folder` is a path of any length: the bytes the system takes on Linux, UTF-8 on Windows
// (where the files are reached through the wide functions, so that no name is best-fitted).
// The bytes go into a hidden temporary file in the same folder (TemporaryFileName), which is
// flushed to disk and renamed over the file. The new file gets the old one's permissions, or
// those of a newly created file when there is none. Fails, removes the temporary file and
// leaves an existing file exactly as it was when the folder or the file is not writable, when
// `file_name` names something other than a file, a write or the flush fails (a full disk) or
// `produce` gives up; the result then says why. First removes what runs killed while writing have
// left (IsLeftoverName) in the folder and, where the file is a symbolic link (Linux), beside its
// target, where its temporary file was made: only the writing user's own regular files, never a
// symbolic link or its target.
WriteResult ReplaceFileWhole(const std::string& folder, std::string_view file_name,
                             const ContentProducer& produce);

// For a process that is about to end while a replace may be under way on another thread (the
// user's session ends): removes that replace's temporary file, so that nothing is left beside
// the existing file, which stays as it was; the replace then fails. Does nothing when no
// replace is under way. The replace of Linux also does this itself when SIGTERM, SIGINT or
// SIGHUP ends the process.
void RemovePendingTemporaryFile();

// ".<file_name>.part-" and this many letters or digits: hidden, so that nobody mistakes a
// temporary file for the file itself.
inline constexpr std::size_t kTemporarySuffixLength = 6;
std::string TemporaryFileName(std::string_view file_name, std::string_view suffix);
// kTemporarySuffixLength letters and digits drawn from `random`.
std::string RandomTemporarySuffix(std::mt19937_64& random);
bool IsLeftoverName(std::string_view entry, std::string_view file_name);

}  // namespace quastor::report
