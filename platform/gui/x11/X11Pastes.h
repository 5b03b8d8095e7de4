#pragma once
// The pastes of one display connection that wait for a selection's owner, and the user's input
// that comes meanwhile. The call that pastes waits for the text at most kPasteWait, a wait that
// the thread's pastes within 100 ms share (our own windows' text and an owner that answers at
// once come within it). A paste still unanswered then is looked at by each pump of the
// connection until its text comes or the clipboard gives it up (X11Clipboard.h), each pump
// waiting for it at most kPasteWait (so an answer that only a busy machine holds up still lands
// before the next input). So no call waits longer, whoever owns the selection.
//
// Until then the input (keys, buttons, motion, crossing, focus) of every connection the thread
// pumps is held, each event for the window it came for, and handled afterwards in the order the
// server gave it, each by its own connection's pump: a key typed after Ctrl+V lands after the
// pasted text, a Tab right after it commits it, and a click into another editor of the thread
// comes after both, never taking them nor ending the box before the paste lands. A connection
// the thread has not pumped for kUnpumped, nor in the thread's last few pumps of its connections
// (its editor no longer idled), holds up no other: however slowly a loaded machine pumps, an
// editor the host idles keeps its place. GUI thread of the connection.

#include <chrono>
#include <functional>
#include <memory>

#include "platform/gui/Clipboard.h"
#include "platform/gui/x11/X11Clipboard.h"

union _XEvent;

namespace quillon::platform {

class X11Pastes {
 public:
  static constexpr std::chrono::milliseconds kPasteWait{50};
  static constexpr std::chrono::milliseconds kUnpumped{250};

  X11Pastes();
  ~X11Pastes();
  X11Pastes(const X11Pastes&) = delete;
  X11Pastes& operator=(const X11Pastes&) = delete;

  // Asks for the selection's text, which `then` has within this call or from a later TakeUp
  // (empty when there was none in time). The paste lasts while what this returns lives (null:
  // done within the call); dropped, `then` is never called.
  std::shared_ptr<void> Start(std::shared_ptr<X11Clipboard> clipboard, ClipboardKind kind,
                              PasteThen then);
  // Keeps the event for later when it is input (or `ordered`: another event that keeps its place
  // among the input) that comes while a paste of the thread waits (or while held input is still
  // to be handled); whether it did.
  bool Hold(const _XEvent& event, bool ordered = false);
  // Whether input that comes now is kept.
  bool Holding();
  // The pastes answered or given up to their `then`s, then the held events to `handle` in their
  // order, until a paste waits again or another connection's held input comes first.
  void TakeUp(const std::function<void(_XEvent&)>& handle);

 private:
  struct Pending;
  struct State;
  // Each connection of this thread that counts now: this one, and those pumped lately.
  void ForEachCounted(const std::function<void(State&)>& each);

  std::shared_ptr<State> state_;
};

}  // namespace quillon::platform
