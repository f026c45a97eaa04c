/*
 * Holds the process's current back end, which scopes set and put back, and offers waiting and the
 * busy cursor on top of it.
 */
#include "platform.h"

#include <chrono>
#include <thread>

namespace quastor::ui {
namespace {

Platform* current_platform = nullptr;

}  // namespace

Platform* CurrentPlatform() { return current_platform; }

PlatformScope::PlatformScope(Platform* platform) : previous_(current_platform) {
  current_platform = platform;
}

PlatformScope::~PlatformScope() { current_platform = previous_; }

void WaitUntil(const std::function<bool()>& finished) {
  if (current_platform != nullptr) {
    current_platform->WaitUntil(finished);
    return;
  }
  while (!finished()) std::this_thread::sleep_for(std::chrono::milliseconds(kWaitPollMs));
}

// Keeps the platform it began on, so the end call reaches the same one even if a scope changes the
// current platform meanwhile.
BusyCursor::BusyCursor() : platform_(current_platform) {
  if (platform_ != nullptr) platform_->BeginBusyCursor();
}

BusyCursor::~BusyCursor() {
  if (platform_ != nullptr) platform_->EndBusyCursor();
}

}  // namespace quastor::ui
