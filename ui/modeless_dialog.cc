/*
 * Drives a dialog window from creation to destruction and raises the form's events on the way.
 * window_ is the only state: it is set before the create handlers run and cleared after the
 * destroy handlers, so both can use the window and its items. A close request goes through the
 * back end's message queue and returns to ProcessCloseMessage, where the close handlers decide
 * whether the window goes.
 */
#include "modeless_dialog.h"

#include "controls.h"

#include <vector>

namespace quastor::ui {

WModelessDialog::WModelessDialog() = default;

WModelessDialog::~WModelessDialog() = default;

bool WModelessDialog::Create(std::string_view template_name) {
  if (window_ != nullptr) return false;
  Platform* platform = CurrentPlatform();
  if (platform == nullptr) return false;
  // The create handlers may close the window again (a message box's loop can process a posted
  // close): the form was made all the same.
  bool created = false;
  // Runs inside CreateDialogWindow, so capturing the local flag by reference is sound. The window
  // is stored before the event so that create handlers can attach their controls.
  const auto take_window = [this, &created](std::unique_ptr<DialogWindow> window) {
    window_ = std::move(window);
    created = true;
    CreateEvent.Raise();
  };
  const bool made =
      platform->CreateDialogWindow(template_name, take_window, [this] { ProcessCloseMessage(); });
  // Tests the flag rather than window_, which a create handler may already have emptied.
  return made && created;
}

bool WModelessDialog::RequestClose() {
  if (window_ == nullptr) return false;
  window_->PostCloseMessage();
  return true;
}

void WModelessDialog::ProcessCloseMessage() {
  if (window_ == nullptr) return;
  // Unhandled, a close destroys the window.
  if (!CloseEvent.Raise()) DestroyWindow();
}

bool WModelessDialog::DestroyWindow() {
  if (window_ == nullptr) return false;
  window_->Hide();
  // Handlers run while the window is hidden but still exists, so they can still read its controls.
  DestroyEvent.Raise();
  window_.reset();
  return true;
}

void WModelessDialog::CentreOnWorkArea() {
  if (window_ == nullptr || window_->IsMinimizedOrMaximized()) return;
  Platform* platform = CurrentPlatform();
  const std::optional<Rect> area = platform != nullptr ? platform->WorkArea() : std::nullopt;
  if (!area) return;
  const Rect window = window_->FrameRect();
  const int area_right = area->left + area->width;
  const int area_bottom = area->top + area->height;
  // With a work area 1920 wide starting at 0 and a window 400 wide, left is 760.
  int left = area->left + (area->width - window.width) / 2;
  int top = area->top + (area->height - window.height) / 2;
  if (left + window.width > area_right) left = area_right - window.width;
  // The left edge is checked last so that it wins when the window is too wide: 1000 in an area of
  // 800 gives -100, then -200, then 0, which keeps the title bar's start reachable.
  if (left < 0) left = 0;
  if (top + window.height > area_bottom) top = area_bottom - window.height;
  if (top < 0) top = 0;
  window_->Move(left, top);
}

bool WModelessDialog::SetTabOrder(std::initializer_list<const WControl*> controls) {
  if (window_ == nullptr) return false;
  std::vector<ControlWindow*> windows;
  for (const WControl* control : controls) {
    // One missing window rejects the whole list before the order is touched.
    if (control == nullptr || control->window() == nullptr) return false;
    windows.push_back(control->window());
  }
  return window_->SetTabOrder(windows);
}

void WModelessDialog::SetIcon(int resource_id) {
  if (window_ != nullptr) window_->SetIcon(resource_id);
}

void WModelessDialog::SetFont(const WFont& font) {
  if (window_ != nullptr) window_->SetFont(font);
}

void WModelessDialog::SetName(const std::string& name) {
  if (window_ != nullptr) window_->SetName(name);
}

void WModelessDialog::Show() {
  if (window_ == nullptr) return;
  window_->Show();
  CentreOnWorkArea();
}

bool WModelessDialog::IsVisible() const { return window_ != nullptr && window_->IsVisible(); }

bool WModelessDialog::IsEnabled() const { return window_ != nullptr && window_->IsEnabled(); }

}  // namespace quastor::ui
