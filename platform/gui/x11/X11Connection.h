#pragma once
// One display connection of our own per open editor, never the host's: the host may not have
// called XInitThreads and may read its own connection on another thread. X errors on our
// connections are counted and swallowed (a window the host destroyed under us is not a reason to
// end the host's process); errors on any other connection go to the handler that was installed
// before ours. A connection of ours that is lost (the server died) marks itself lost instead of
// letting Xlib end the process: its windows count as gone and it makes no further requests, so
// only its editor ends. GUI thread (Lost: any thread).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Clipboard.h"

struct _XDisplay;
union _XEvent;

namespace quillon::platform {

class X11Clipboard;
class X11InputMethod;
class X11KeyChecks;
class X11Pastes;
class X11Window;

class X11Connection {
 public:
  // Null, with the reason, when no display is reachable ($DISPLAY unset or refusing us); `name`
  // names another display than $DISPLAY.
  static std::shared_ptr<X11Connection> Open(std::string& why, const char* name = nullptr);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  _XDisplay* Display() const { return display_; }
  int Fd() const;
  // Whether the server went away under us.
  bool Lost() const { return lost_; }
  // Whether the window exists on the server (one round trip).
  bool WindowExists(unsigned long id);
  // Errors the server reported on this connection so far.
  std::uint32_t ErrorCount() const;

  void Add(X11Window* window) { windows_.push_back(window); }
  // The connection serves an editor, in `window` inside a host's window: keys another editor's
  // connection reads right after a press here wait until this connection has read it
  // (X11KeyChecks.h).
  void ServeEditor(unsigned long window);
  // The window of ours with that id, or null.
  X11Window* Find(unsigned long id) const;
  // A window that goes: a keyboard it held goes back where it came from.
  void Remove(X11Window* window);
  // The keys for `window` that wait for other editors' presses, at the head of the held input, to
  // the window now (it is about to go: what was typed into its box stays).
  void TakeHeldKeys(X11Window& window);
  // Answered pastes to their boxes, then pending events to their windows without blocking (input
  // held while a paste waits), with the answers of an input method's server to the keys it took
  // (waited for a little), due timers, then paints.
  void Pump();
  // Gives `window` the keyboard. The focus events the server sent before it took the request
  // tell of a focus that is no longer there: they go unheard, so that a window never answers
  // them with a request of its own (the keyboard would flip between windows without end).
  void SetInputFocus(unsigned long window, int revertTo);
  // A press at server time `time` in a window of ours takes the keyboard for this connection's
  // editor from every other editor in the process, on whatever thread it runs, unless a later
  // press already took it (a thread that idles slowly hands its press on late).
  void TakeKeyboard(unsigned long time);
  // Whether a key typed at server time `time` is this editor's: no other editor's press took the
  // keyboard before it (one in the same millisecond counts as after it).
  bool OwnsKeyboardAt(unsigned long time) const;
  // The display's selections (X11Clipboard.h), shared by every connection of ours and held by this
  // one from its first use on; null once the connection is lost.
  X11Clipboard* Clipboard();
  // A paste from the display's selection (PasteClipboardText): within the call, or from a later
  // pump, the input of the thread's connections held meanwhile (X11Pastes.h).
  std::shared_ptr<void> Paste(ClipboardKind kind, PasteThen then);
  // The characters a key press types (through the input method, which may compose them from
  // several presses, as a dead key and the letter after it) and its key symbol.
  std::u32string LookUp(const _XEvent& press, unsigned long& symbol);

 private:
  explicit X11Connection(_XDisplay* display);
  // Once lost, every window counts as gone; answers whether it is lost.
  bool LoseWindowsIfLost();
  // The keyboard follows the focus: a window of ours inside a host's window that edits text and
  // has the focus takes it from whoever had it; when the focus leaves such windows, the keyboard
  // goes back there (unless the user gave it to another window meanwhile).
  void FollowFocus();
  // When another editor took the keyboard: our window that has this thread's focus loses it (an
  // edit box closes, keeping its text).
  void YieldKeyboard();
  void GiveKeyboardBack();
  // A focus event that tells of a focus the server no longer has: answering it would take the
  // focus from where it went since (another connection's window).
  bool StaleFocusEvent(const _XEvent& event);
  // Whether a press in another editor's window took the keyboard last.
  bool KeyboardTakenElsewhere() const;
  void HandlePending();
  // One event to its window, as the pump hands them on (unless it waits for other editors'
  // presses); the events the input method queued meanwhile (a server's answers).
  int Handle(_XEvent& event);
  // An event the input method left, to its window.
  void Deliver(_XEvent& event);

  _XDisplay* display_;
  const std::uint32_t number_;  // names the connection as the keyboard's owner
  std::atomic<bool> lost_{false};
  std::vector<X11Window*> windows_;
  std::shared_ptr<X11Clipboard> clipboard_;
  std::unique_ptr<X11InputMethod> inputMethod_;
  std::unique_ptr<X11Pastes> pastes_;
  std::unique_ptr<X11KeyChecks> checks_;
  unsigned long focusRequest_ = 0;  // the serial number of the last focus request
  X11Window* keyWindow_ = nullptr;
  unsigned long returnFocus_ = 0;
  int returnRevert_ = 0;
};

}  // namespace quillon::platform
