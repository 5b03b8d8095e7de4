/*
 * Three scope objects swap one thread-local pointer and put it back when they end, so they must
 * end in the reverse order of their creation.
 */
#include "platform/gui/HeldAroundIdle.h"

#include <utility>

namespace quillon::platform {

namespace {
thread_local HeldAroundIdle* tHeld = nullptr;
}  // namespace

HoldingAroundIdle::HoldingAroundIdle(HeldAroundIdle& held)
    : previous_(std::exchange(tHeld, &held)) {}

HoldingAroundIdle::~HoldingAroundIdle() { tHeld = previous_; }

ReleasedWhileWaiting::ReleasedWhileWaiting(bool when) {
  if (!when || !tHeld) return;
  // Cleared before Release, so a wait nested inside finds nothing installed and can't release
  // twice.
  released_ = std::exchange(tHeld, nullptr);
  released_->Release();
}

ReleasedWhileWaiting::~ReleasedWhileWaiting() {
  if (!released_) return;
  released_->Retake();
  tHeld = released_;
}

KeptHeld::KeptHeld() : kept_(std::exchange(tHeld, nullptr)) {}

KeptHeld::~KeptHeld() { tHeld = kept_; }

}  // namespace quillon::platform
