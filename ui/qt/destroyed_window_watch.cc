#include "destroyed_window_watch.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

namespace quastor::ui::qt {

bool DestroyedWindowWatch::nativeEventFilter(const QByteArray& event_type, void* message,
                                             qintptr*) {
  if (event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) == XCB_DESTROY_NOTIFY) {
    CloseWhenOurs(static_cast<const xcb_destroy_notify_event_t*>(message)->window);
  }
  // Qt sees the event as well.
  return false;
}

void DestroyedWindowWatch::CloseWhenOurs(std::uint32_t window) {
  // A window that Qt destroyed itself has no widget any more by the time the notice comes.
  QWidget* widget = QWidget::find(window);
  if (widget == nullptr || !widget->isWindow()) return;
  // Closed from the event loop, as a click on its close button would be. Qt's later requests
  // on the vanished window fail quietly.
  QMetaObject::invokeMethod(
      widget,
      [target = QPointer<QWidget>(widget)] {
        if (target) target->close();
      },
      Qt::QueuedConnection);
}

}  // namespace quastor::ui::qt
