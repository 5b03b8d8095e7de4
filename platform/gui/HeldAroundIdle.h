#pragma once
// What a host's call holds on its thread while it runs the editor (the plug-in's document lock),
// which the windows let go of while they wait on another program (an input method's server), so
// that the host's other threads never wait for that program. Installed for a call's length by
// whoever holds it; thread-local.

namespace quillon::platform {

class HeldAroundIdle {
 public:
  virtual void Release() = 0;
  virtual void Retake() = 0;

 protected:
  ~HeldAroundIdle() = default;
};

// Installs `held` for the calling thread while it lives (the one before comes back after).
class HoldingAroundIdle {
 public:
  explicit HoldingAroundIdle(HeldAroundIdle& held);
  ~HoldingAroundIdle();
  HoldingAroundIdle(const HoldingAroundIdle&) = delete;
  HoldingAroundIdle& operator=(const HoldingAroundIdle&) = delete;

 private:
  HeldAroundIdle* previous_;
};

// Lets go of what the calling thread's call holds while it lives; nothing when `when` is false or
// nothing is installed.
class ReleasedWhileWaiting {
 public:
  explicit ReleasedWhileWaiting(bool when = true);
  ~ReleasedWhileWaiting();
  ReleasedWhileWaiting(const ReleasedWhileWaiting&) = delete;
  ReleasedWhileWaiting& operator=(const ReleasedWhileWaiting&) = delete;

 private:
  HeldAroundIdle* released_ = nullptr;
};

// Keeps what the calling thread's call holds while it lives: no wait inside lets go of it. For a
// scope that holds a lock of its own, taken after the call's, which a retake must never follow.
class KeptHeld {
 public:
  KeptHeld();
  ~KeptHeld();
  KeptHeld(const KeptHeld&) = delete;
  KeptHeld& operator=(const KeptHeld&) = delete;

 private:
  HeldAroundIdle* kept_;
};

}  // namespace quillon::platform
