#include "platform/gui/controls/MessageScope.h"

#include <utility>

namespace quillon::platform::controls {

namespace {
// Each GUI thread has its own message stack (a host may run two editors on two threads). Plain
// values only: a plug-in or module library may be unloaded before its threads end, and a
// thread-local destructor of its own would then run in unmapped code.
thread_local int gDepth = 0;
// The posted actions in posting order, linked through the actions themselves.
thread_local DeferredAction* gFirst = nullptr;
thread_local DeferredAction* gLast = nullptr;
}  // namespace

MessageScope::MessageScope() { ++gDepth; }

MessageScope::~MessageScope() {
  if (gDepth > 1) {
    --gDepth;
    return;
  }
  // Still counted as inside while the actions run, so that what they post joins this loop.
  while (DeferredAction* next = gFirst) {
    gFirst = next->next_;
    if (!gFirst) gLast = nullptr;
    next->next_ = nullptr;
    next->pending_ = false;
    const std::function<void()> action = std::move(next->action_);
    action();  // may destroy `next`
  }
  --gDepth;
}

bool MessageScope::Inside() { return gDepth > 0; }

DeferredAction::~DeferredAction() {
  if (!pending_) return;
  DeferredAction* before = nullptr;
  for (DeferredAction* a = gFirst; a != this; a = a->next_) before = a;
  (before ? before->next_ : gFirst) = next_;
  if (gLast == this) gLast = before;
}

void DeferredAction::Post(std::function<void()> action) {
  if (pending_) return;
  action_ = std::move(action);
  pending_ = true;
  (gLast ? gLast->next_ : gFirst) = this;
  gLast = this;
  if (!MessageScope::Inside()) MessageScope scope;  // runs it now
}

}  // namespace quillon::platform::controls
