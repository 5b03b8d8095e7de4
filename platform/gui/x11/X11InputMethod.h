#pragma once
// The input method of one display connection: the user's (XMODIFIERS names a server such as uim,
// ibus or fcitx), else the one built into Xlib, which composes dead keys and Compose sequences by
// the locale's table. A server that goes away (they restart on updates and logins) is dropped at
// once, and its context is never used again: keys go through Xlib's own method until a server
// announces itself on the display (the root window's XIM_SERVERS), and the user's method is then
// opened again. A commit arrives whole, however long. The editor's connection speaks to a server
// only once it answered a probe of ours (X11InputMethodProbe.h), and every call that may wait for
// a server's answer is bounded in time (X11InputMethodBound.h), and one host call waits for it a
// bound in all (NewCall), however many events it handles: a key the server does not answer within
// it stays with it, which acts on it when it runs again (typed without it too, it would type
// twice, and a Return would close the box a commit comes to), and the server is asked again for
// the next;
// one whose waits keep running past the bound for seconds, with nothing answered in time
// meanwhile, or that lets a context's creation or end, or its opening run past it is given up as
// a dead one is, until a probe of ours, asking on, has its answer, which then
// opens the method. The keys a server took and never answered type without it once it is dead or
// given up (X11InputMethodKeys.h): every key types once, in order. GUI thread of the connection.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/x11/X11InputMethodKeys.h"
#include "platform/gui/x11/X11InputMethodProbe.h"

struct _XDisplay;
struct _XIC;
struct _XIM;
union _XEvent;

namespace quillon::platform {

class X11InputMethod {
 public:
  // `lost`: the connection's flag; once set, nothing is asked of the display any more.
  X11InputMethod(_XDisplay* display, const std::atomic<bool>& lost);
  // The server gets the short bound of one given up for the close: an editor closes with the
  // host's document held.
  ~X11InputMethod();
  X11InputMethod(const X11InputMethod&) = delete;
  X11InputMethod& operator=(const X11InputMethod&) = delete;

  // A host call, or a turn of a modal loop, begins: the server may hold it for the bound again.
  void NewCall();
  // Whether this call waited for the server so long that what may wait for it again waits for the
  // next instead.
  bool Spent() const;
  // Whether the method took the event (a key it composes with the next, or its own traffic). Keys
  // that type without the server (it went, or was given up) are put back to come first, then the
  // event.
  bool Filter(_XEvent& event);
  // Whether filtering the event may wait for a server's answer (a key, or the server's message,
  // while a server's method is in use or about to be opened).
  bool MayWait(const _XEvent& event) const;
  // Whether keys the server took lately still wait for its answer, which comes as new events.
  bool AwaitsAnswers() const;
  // The characters a key press types and its key symbol; never waits for a server.
  std::u32string LookUp(const _XEvent& press, unsigned long& symbol);
  using LateText = std::function<void(const std::u32string&)>;
  // A window that goes: the context made for it ends at the next key, as a wait here would hold
  // the host's document; one whose server still holds keys typed into it is kept until the
  // server answers them (or is given up), and what it commits for the window then goes to
  // `late`, once.
  void Forget(unsigned long window, LateText late);
  // Whether the event was a commit for a window that went, handed to its `late`.
  bool LandLate(const _XEvent& event);

 private:
  // Filter, but for the keys that type without the server, put back in the queue by Filter.
  bool FilterHere(_XEvent& event);
  // Keys that type without the server, in their order, ahead of the event in hand.
  void TypeWithout(const std::vector<_XEvent>& keys);
  // The context for key events of `window`; null when no method opens (keys then type what
  // their symbols are, dead keys nothing).
  _XIC* Context(unsigned long window);
  // The user's method, else (or with `fallback`) Xlib's own.
  void Open(bool fallback = false);
  // The user's method, once its server answered a probe; null when it did not (`silent_`: in
  // time), or has none.
  void OpenUsers();
  void Close(std::chrono::milliseconds bound);
  // The contexts of windows that went, ended with what is left of the call.
  void EndForgotten();
  // The context of a window that went, kept for its server's late commit, to end with the rest.
  void EndClosing();
  // The call opens the method or a context: it may wait the longer bound.
  void Opens();
  // A wait on the server, begun at `asking`, ran past its bound: one late so long in a row is
  // given up.
  void Late(std::chrono::steady_clock::time_point asking);
  // A server that let a call run past its bound: dropped without a word more to it.
  void GiveUp();
  void NoticeDeath();
  // Runs `call`, which may wait for the server, within `bound` and what is left of the host
  // call's; whether it ran past it. `opening`: the server's answers to the probe, while its method
  // opens.
  bool Bounded(std::chrono::milliseconds bound, const std::function<void()>& call,
               const X11InputMethodProbe::Answers* opening = nullptr);
  // The host call's wait left, less what ending a wait and closing a server given up take.
  std::chrono::milliseconds Left() const;
  // Whether the fallback may give way to the user's method again.
  bool MayTakeUp() const;
  // From now on a server's announcement on the display is noticed.
  void WatchForServers();
  static void Destroyed(_XIM* method, char* self, char* unused);

  _XDisplay* display_;
  const std::atomic<bool>& lost_;
  _XIM* method_ = nullptr;
  bool tried_ = false;
  bool server_ = false;    // the method is a server's, which may go away
  bool fallback_ = false;  // Xlib's own, while the user's server is not there
  bool watching_ = false;
  bool announced_ = false;       // a server announced itself since the fallback opened
  bool silent_ = false;          // the user's server is there but did not answer in time
  mutable bool takeUp_ = false;  // MayWait found the user's method may be taken up
  // The start of the first of the server's waits in a row that ran past the bound.
  std::optional<std::chrono::steady_clock::time_point> lateSince_;
  // Asks the user's server while the fallback is in use for its silence.
  std::unique_ptr<X11InputMethodProbe> probe_;
  std::chrono::milliseconds askAgainAfter_;  // the next probe's wait before it asks
  unsigned long serversAtom_ = 0;
  X11InputMethodKeys keys_;
  std::vector<_XEvent> orphans_;                  // keys to type without the server
  std::chrono::steady_clock::duration waited_{};  // for the server in this host call
  std::chrono::milliseconds bound_;               // this host call's, in all
  _XIC* context_ = nullptr;
  std::vector<unsigned long> serverWindows_;  // Xlib's for speaking to the server's method
  std::vector<_XIC*> ended_;                  // contexts whose windows went, to end at the next key
  // A window that went while its server held keys typed into it: its context and where the
  // server's late commit goes.
  struct Closing {
    _XIC* context;
    unsigned long window;
    LateText late;
  };
  std::optional<Closing> closing_;
  unsigned long contextWindow_ = 0;  // the context's client window
  unsigned long focus_ = 0;
};

}  // namespace quillon::platform
