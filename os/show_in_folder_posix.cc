// The file manager of the desktop: org.freedesktop.FileManager1.ShowItems on the session bus
// (dbus-send, so that os/ needs no D-Bus library), else the folder opened with xdg-open.
#include "detached_process_posix.h"
#include "show_in_folder.h"

#include <chrono>

namespace quastor::os {
namespace {

// The file manager answers at once when it runs, and within this when the bus starts it.
constexpr std::chrono::milliseconds kFileManagerWait{1500};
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

bool ShowItemsOverDBus(const std::string& file) {
  const HelperEnd end = StartDetached(
      {"dbus-send", "--session", "--print-reply", "--reply-timeout=10000",
       "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
       "org.freedesktop.FileManager1.ShowItems", "array:string:" + FileUri(file), "string:"},
      kFileManagerWait);
  return end == HelperEnd::kSucceeded || end == HelperEnd::kStillRunning;
}

bool OpenFolder(const std::string& folder) {
  const HelperEnd end = StartDetached({"xdg-open", folder}, kOpenerWait);
  return end == HelperEnd::kSucceeded || end == HelperEnd::kStillRunning;
}

}  // namespace

bool ShowFileInFolder(const std::string& folder, const std::string& file_name) {
  return ShowItemsOverDBus(folder + '/' + file_name) || OpenFolder(folder);
}

}  // namespace quastor::os
