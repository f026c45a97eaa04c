#include "platform.h"

namespace quastor::ui {
namespace {

Platform* current_platform = nullptr;

}  // namespace

Platform* CurrentPlatform() { return current_platform; }

void SetPlatform(Platform* platform) { current_platform = platform; }

BusyCursor::BusyCursor() : platform_(current_platform) {
  if (platform_ != nullptr) platform_->BeginBusyCursor();
}

BusyCursor::~BusyCursor() {
  if (platform_ != nullptr) platform_->EndBusyCursor();
}

}  // namespace quastor::ui
