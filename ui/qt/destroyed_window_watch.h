#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>

namespace quastor::ui::qt {

// Another X client may destroy one of the program's top-level windows (XDestroyWindow, as
// `xdotool windowclose` does) without asking it to close; Qt does not notice and would keep a
// dialog that nobody sees, waiting for good. This watch takes such a destruction as the
// window's close: the form gets its close message, a message box answers as its escape button
// (OK) would. Does nothing on a platform other than xcb.
class DestroyedWindowWatch : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 private:
  static void CloseWhenOurs(std::uint32_t window);
};

}  // namespace quastor::ui::qt
