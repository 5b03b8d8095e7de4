#pragma once
// Deferred work of the native controls. A control's message handler may end its own control (an
// in-place editor deletes itself when it loses the focus); run at once, the rest of the handler
// and the handlers below it on the stack would work on a destroyed object. Every control message
// therefore runs inside a MessageScope, and a DeferredAction posted meanwhile runs only when the
// outermost scope closes. An action whose owner dies first never runs. GUI thread only; each GUI
// thread has scopes of its own.

#include <functional>

namespace quillon::platform::controls {

class MessageScope {
 public:
  MessageScope();
  // The outermost scope runs the posted actions, in posting order (also those they post).
  ~MessageScope();
  MessageScope(const MessageScope&) = delete;
  MessageScope& operator=(const MessageScope&) = delete;

  static bool Inside();
};

class DeferredAction {
 public:
  DeferredAction() = default;
  // Cancels a pending run.
  ~DeferredAction();
  DeferredAction(const DeferredAction&) = delete;
  DeferredAction& operator=(const DeferredAction&) = delete;

  // Runs `action` when the outermost scope closes, at once outside every scope. While a run is
  // pending a second post is ignored.
  void Post(std::function<void()> action);
  bool Pending() const { return pending_; }

 private:
  friend class MessageScope;
  std::function<void()> action_;
  bool pending_ = false;
  DeferredAction* next_ = nullptr;  // the next posted, while pending
};

}  // namespace quillon::platform::controls
