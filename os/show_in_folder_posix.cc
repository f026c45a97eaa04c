// The file manager of the desktop: org.freedesktop.FileManager1.ShowItems on the session bus
// (dbus-send, so that os/ needs no D-Bus library), else the folder opened with xdg-open.
#include "detached_process_posix.h"
#include "show_in_folder.h"

#include <chrono>

namespace quastor::os {
namespace {

// The file manager answers at once when it runs, and within this when the bus starts it. One
// that owns the name and does not answer is given up: dbus-send is ended, and the folder opened.
constexpr std::chrono::milliseconds kFileManagerWait{5000};
// xdg-open may wait for the file manager it started: a failure ends it sooner.
constexpr std::chrono::milliseconds kOpenerWait{800};

// The path as a file URI: every byte but the unreserved ones and '/' percent-encoded, so that
// neither a space nor dbus-send's separator, the comma, stays in it.
std::string FileUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char byte : path) {
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~' || byte == '/';
    if (unreserved) {
      uri += static_cast<char>(byte);
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

// True once the file manager has answered the call.
bool ShowItemsOverDBus(const std::string& file) {
  return StartDetached(
             {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
              "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
              "array:string:" + FileUri(file), "string:"},
             kFileManagerWait, Overrun::kEnd) == HelperEnd::kSucceeded;
}

bool OpenFolder(const std::string& folder) {
  const HelperEnd end = StartDetached({"xdg-open", folder}, kOpenerWait, Overrun::kLeaveRunning);
  return end == HelperEnd::kSucceeded || end == HelperEnd::kStillRunning;
}

}  // namespace

bool ShowFileInFolder(const NativePath& folder, const std::string& file_name) {
  return ShowItemsOverDBus(folder.bytes() + '/' + file_name) || OpenFolder(folder.bytes());
}

}  // namespace quastor::os
