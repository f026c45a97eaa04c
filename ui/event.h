#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace quastor::ui {

// The handlers of one event. The handler added last is called first, and calling stops at the
// first handler that returns true (the event is handled).
template <typename... Args>
class Event {
 public:
  using Handler = std::function<bool(Args...)>;
  using Id = unsigned;

  Id Add(Handler handler) {
    handlers_.push_back({++last_id_, std::move(handler)});
    return last_id_;
  }
  void Remove(Id id) {
    std::erase_if(handlers_, [id](const Entry& entry) { return entry.id == id; });
  }
  // True when a handler has handled the event.
  bool Raise(Args... args) {
    // A handler may add or remove handlers: those present when the event arose are called.
    const std::vector<Entry> handlers = handlers_;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
      if (it->handler(args...)) return true;
    }
    return false;
  }

 private:
  struct Entry {
    Id id;
    Handler handler;
  };
  std::vector<Entry> handlers_;
  Id last_id_ = 0;
};

}  // namespace quastor::ui
