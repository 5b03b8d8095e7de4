#include "platform/gui/controls/MessageScope.h"

#include <algorithm>
#include <vector>

namespace quillon::platform::controls {

namespace {
// Each GUI thread has its own message stack (a host may run two editors on two threads).
thread_local int gDepth = 0;
thread_local std::vector<DeferredAction*> gPending;
}  // namespace

MessageScope::MessageScope() { ++gDepth; }

MessageScope::~MessageScope() {
  if (gDepth > 1) {
    --gDepth;
    return;
  }
  // Still counted as inside while the actions run, so that what they post joins this loop.
  while (!gPending.empty()) {
    DeferredAction* next = gPending.front();
    gPending.erase(gPending.begin());
    next->pending_ = false;
    const std::function<void()> action = std::move(next->action_);
    action();  // may destroy `next`
  }
  --gDepth;
}

bool MessageScope::Inside() { return gDepth > 0; }

DeferredAction::~DeferredAction() {
  if (pending_) std::erase(gPending, this);
}

void DeferredAction::Post(std::function<void()> action) {
  if (pending_) return;
  action_ = std::move(action);
  pending_ = true;
  gPending.push_back(this);
  if (!MessageScope::Inside()) MessageScope scope;  // runs it now
}

}  // namespace quillon::platform::controls
