#pragma once
// The pastes of one display connection that wait for a selection's owner, and the user's input
// that comes meanwhile. The call that pastes waits for the text at most kPasteWait, a wait that
// the thread's pastes within 100 ms share (our own windows' text and an owner that answers at
// once come within it). A paste still unanswered then is looked at by each pump of the
// connection until its text comes or the clipboard gives it up (X11Clipboard::kAnswerWaitMs
// after it was asked), each pump waiting for it at most kPasteWait (so an answer that only a busy
// machine holds up still lands before the next input). So no call waits longer, whoever owns the
// selection. Until then the connection's input (keys, buttons, motion, crossing, focus) is held
// and handled afterwards in its order: a key typed after Ctrl+V lands after the pasted text, and
// a Tab right after it commits it. GUI thread of the connection.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Clipboard.h"
#include "platform/gui/x11/X11Clipboard.h"

union _XEvent;

namespace quillon::platform {

class X11Pastes {
 public:
  static constexpr std::chrono::milliseconds kPasteWait{50};

  X11Pastes();
  ~X11Pastes();
  X11Pastes(const X11Pastes&) = delete;
  X11Pastes& operator=(const X11Pastes&) = delete;

  // Asks for the selection's text, which `then` has within this call or from a later TakeUp
  // (empty when there was none in time). The paste lasts while what this returns lives (null:
  // done within the call); dropped, `then` is never called.
  std::shared_ptr<void> Start(std::shared_ptr<X11Clipboard> clipboard, ClipboardKind kind,
                              PasteThen then);
  // Keeps the event for later when it is input that comes while a paste waits (or while held
  // input is still to be handled); whether it did.
  bool Hold(const _XEvent& event);
  // The pastes answered or given up to their `then`s, then the held events to `handle` in their
  // order, until a paste waits again.
  void TakeUp(const std::function<void(_XEvent&)>& handle);

 private:
  struct Pending;
  bool Waiting();

  std::vector<std::weak_ptr<Pending>> pending_;
  std::vector<_XEvent> held_;
};

}  // namespace quillon::platform
