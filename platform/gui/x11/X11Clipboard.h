#pragma once
// The CLIPBOARD and PRIMARY selections of one connection of ours. Offering text makes a hidden
// window of ours their owner, which answers other clients' requests (TARGETS, UTF8_STRING, TEXT,
// STRING) from the pump until another client takes the selection over. Reading converts the
// selection into a property of that window and waits for the owner's answer, at most
// kAnswerWaitMs (text we own is read without asking). Text of an incremental transfer (a
// selection of more than the server's request size) reads as empty. GUI thread.

#include <cstdint>
#include <string>

#include "platform/gui/Clipboard.h"

union _XEvent;

namespace quillon::platform {

class X11Connection;
class Window;

class X11Clipboard {
 public:
  static constexpr int kAnswerWaitMs = 1000;

  explicit X11Clipboard(X11Connection& connection);
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  void Put(ClipboardKind kind, std::u16string text);
  std::u16string Get(ClipboardKind kind);
  // Whether the event was for the clipboard's window (then it has been handled).
  bool Handle(const _XEvent& event);

 private:
  unsigned long AtomNamed(const char* name) const;
  unsigned long SelectionAtom(ClipboardKind kind) const;
  void Answer(const _XEvent& request);
  // The owner's answer to a conversion into `target`; false when none came in time or it had
  // no text of that type.
  bool Convert(unsigned long selection, unsigned long target, std::u16string& text);

  X11Connection& connection_;
  unsigned long window_ = 0;
  std::u16string texts_[2];
  bool owned_[2] = {false, false};
};

// The clipboard of an X11 window's connection; null for other windows.
X11Clipboard* X11ClipboardOf(Window* window);

}  // namespace quillon::platform
