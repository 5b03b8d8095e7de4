#include "platform/gui/x11/X11InputMethod.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gui/x11/X11InputMethodBound.h"
#include "platform/gui/x11/X11InputMethodOpening.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {

namespace {

using Clock = std::chrono::steady_clock;

// A server answers a key in milliseconds, on a loaded machine in a few hundred; one that takes
// longer than this is not answering. A host call waits for it this long in all, every server and
// every wait of the call counted, and one that opens the method or a window's context the longer.
constexpr std::chrono::milliseconds kAnswerBound{1000};
constexpr std::chrono::milliseconds kOpeningBound{1500};
// A server whose waits keep running past the bound this long, with no key answered in time nor
// an answer for one it took meanwhile, is given up: longer than the stalls of a loaded or swapping
// machine that a server comes back from with the word it composes, but a server stopped for good
// costs the user's keys no more than this.
constexpr std::chrono::milliseconds kLateToDrop{5000};
// A silent server's probe asks again after this, twice as long each time up to the most.
constexpr std::chrono::milliseconds kAskAgainFirst{1000};
constexpr std::chrono::milliseconds kAskAgainMost{60000};
// With less than this left of the host call's wait, what may wait for the server waits for the
// next call: a shorter wait would cut a live server's answer on a loaded machine.
constexpr std::chrono::milliseconds kLeastWait{500};
// A server given up gets this long for the words that close it, and so does one whose editor
// closes, as the host's document is held then: a live one answers in less, and one that does not
// loses nothing by it.
constexpr std::chrono::milliseconds kGoneBound{50};
// Kept out of each wait's bound for the wait's end (the watch's messages, Xlib's return) and the
// words that close a server given up, so that the call keeps its bound in all.
constexpr std::chrono::milliseconds kReserve{200};
// The probe's answers open the method only this soon after: a server may have gone since.
constexpr std::chrono::milliseconds kFresh{1000};
// A call waits this long at most for the probe; one that did not answer then asks on, on its own
// thread, and its answer opens the method at a later key, leaving this call the rest of its bound.
constexpr std::chrono::milliseconds kProbeWait{500};

std::u32string ToUtf32(std::u16string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    out += pair ? 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00) : c;
  }
  return out;
}

// The characters and key symbol of a key press filtered with the context.
std::u32string LookUpIn(XIC context, XKeyEvent& key, unsigned long& symbol) {
  char bytes[64];
  KeySym found = NoSymbol;
  Status status = 0;
  int n = Xutf8LookupString(context, &key, bytes, sizeof bytes, &found, &status);
  std::string longer;
  // A commit longer than the buffer stays with the method until asked for with room enough.
  if (status == XBufferOverflow && n > 0) {
    longer.resize(static_cast<std::size_t>(n));
    n = Xutf8LookupString(context, &key, longer.data(), n, &found, &status);
  }
  symbol = status == XLookupKeySym || status == XLookupBoth ? found : NoSymbol;
  if (status != XLookupChars && status != XLookupBoth) return {};
  const std::string_view utf8(longer.empty() ? bytes : longer.data(), static_cast<std::size_t>(n));
  return ToUtf32(Utf8ToUtf16(utf8));
}

// The server the user's locale modifiers name ("" when none: Xlib's own method then).
std::string UserServer() {
  const char* before = XSetLocaleModifiers(nullptr);
  const std::string previous = before ? before : "";
  const char* set = XSetLocaleModifiers("");
  const std::string named = set ? set : "";
  XSetLocaleModifiers(previous.c_str());
  const std::size_t at = named.find("@im=");
  const std::string name =
      at == std::string::npos ? "" : named.substr(at + 4, named.find('@', at + 4) - at - 4);
  return name == "none" || name == "local" ? "" : name;
}

// A method opened with these locale modifiers ("": the user's), or null. The modifiers are the
// process's: ours only while the method opens.
XIM OpenWith(Display* display, const char* modifiers) {
  const char* before = XSetLocaleModifiers(nullptr);
  const std::string previous = before ? before : "";
  XIM method =
      XSetLocaleModifiers(modifiers) ? XOpenIM(display, nullptr, nullptr, nullptr) : nullptr;
  XSetLocaleModifiers(previous.c_str());
  return method;
}

}  // namespace

X11InputMethod::X11InputMethod(_XDisplay* display, const std::atomic<bool>& lost)
    : display_(display), lost_(lost), askAgainAfter_(kAskAgainFirst), bound_(kAnswerBound) {}

X11InputMethod::~X11InputMethod() { Close(kGoneBound); }

void X11InputMethod::NewCall() {
  waited_ = {};
  bound_ = kAnswerBound;
}

void X11InputMethod::Opens() { bound_ = kOpeningBound; }

std::chrono::milliseconds X11InputMethod::Left() const {
  return std::max(
      std::chrono::milliseconds{0},
      std::chrono::duration_cast<std::chrono::milliseconds>(bound_ - kReserve - waited_));
}

bool X11InputMethod::Spent() const { return Left() < kLeastWait; }

bool X11InputMethod::Bounded(std::chrono::milliseconds bound, const std::function<void()>& call,
                             const X11InputMethodProbe::Answers* opening) {
  if (!server_ || lost_) {
    call();
    return false;
  }
  const Clock::time_point start = Clock::now();
  const X11InputMethodBound watched(display_, std::max(bound, kGoneBound), opening);
  call();
  waited_ += Clock::now() - start;
  return watched.Exceeded();
}

void X11InputMethod::Open(bool fallback) {
  tried_ = true;
  method_ = nullptr;
  server_ = announced_ = false;
  lateSince_.reset();
  if (!fallback) OpenUsers();
  fallback_ = !method_;
  if (fallback_) {
    server_ = false;
    WatchForServers();
    method_ = OpenWith(display_, "@im=none");
    // A server that did not answer in time is asked on, on a thread of ours, until it does; one
    // that answers that but not the opening after it is asked less and less often.
    if (silent_ && (!probe_ || probe_->Now() != X11InputMethodProbe::Verdict::kAsking)) {
      probe_ = std::make_unique<X11InputMethodProbe>(DisplayString(display_), UserServer(),
                                                     askAgainAfter_);
      askAgainAfter_ = std::min(askAgainAfter_ * 2, kAskAgainMost);
    }
  } else if (server_) {
    askAgainAfter_ = kAskAgainFirst;
  }
  if (!method_) return;
  XIMCallback destroyed{reinterpret_cast<XPointer>(this), &X11InputMethod::Destroyed};
  XSetIMValues(method_, XNDestroyCallback, &destroyed, nullptr);
}

void X11InputMethod::OpenUsers() {
  silent_ = false;
  const std::string name = UserServer();
  if (name.empty()) {
    method_ = OpenWith(display_, "");
    return;
  }
  // The editor's connection speaks to the server only once it answered ours lately: the probe
  // that asked on while it kept silent, else one asked now.
  Opens();
  if (!probe_ || !probe_->AnsweredWithin(kFresh)) {
    probe_ = std::make_unique<X11InputMethodProbe>(DisplayString(display_), name);
    const Clock::time_point start = Clock::now();
    probe_->Await(std::min(Left(), kProbeWait));
    waited_ += Clock::now() - start;
  }
  const X11InputMethodProbe::Verdict verdict = probe_->Now();
  silent_ = verdict == X11InputMethodProbe::Verdict::kAsking;
  // An opening cut short is answered as the probe was answered: it gets what is left of the call,
  // in a call that still has enough (else the probe's answers open it at the next key). Xlib
  // frees memory twice when the server is gone between its first two questions: it is asked only
  // while the window that answered the probe still owns the server's selection.
  if (verdict != X11InputMethodProbe::Verdict::kAnswered || Spent()) return;
  const X11InputMethodProbe::Answers answers = probe_->Answered();
  if (XGetSelectionOwner(display_, XInternAtom(display_, answers.server.c_str(), False)) !=
      answers.owner) {
    probe_.reset();
    return;
  }
  server_ = true;
  const std::vector<unsigned long> before = InputMethodWindows(display_);
  // Should it go before the opening's second question, the X server's refusal never reaches Xlib.
  const X11InputMethodOpening opening(display_, answers.server);
  silent_ = Bounded(
      Left(), [&] { method_ = OpenWith(display_, ""); }, &answers);
  serverWindows_ = InputMethodWindows(display_);
  std::erase_if(serverWindows_, [&](unsigned long w) { return std::ranges::count(before, w) > 0; });
  // Opened in the end, but past the bound: let go as a silent one.
  if (silent_ && method_) Close(kGoneBound);
  if (!silent_) probe_.reset();
}

void X11InputMethod::Close(std::chrono::milliseconds bound) {
  NoticeDeath();
  EndClosing();
  const bool cut = (context_ || method_ || !ended_.empty()) && Bounded(bound, [&] {
                     for (XIC ended : ended_)
                       if (method_ && !lost_) XDestroyIC(ended);
                     if (context_ && !lost_) XDestroyIC(context_);
                     if (method_ && !lost_) XCloseIM(method_);
                   });
  // A server that does not answer the close leaves Xlib's filter for its messages in place, on
  // memory Xlib freed: no message of the server's, nor of the wait's end, reaches it any more.
  if (cut && !lost_) {
    for (const unsigned long window : serverWindows_) XDestroyWindow(display_, window);
    XSync(display_, False);
    XEvent message;
    for (const unsigned long window : serverWindows_)
      while (XCheckTypedWindowEvent(display_, window, ClientMessage, &message)) {
      }
  }
  serverWindows_.clear();
  ended_.clear();
  context_ = nullptr;
  method_ = nullptr;
  contextWindow_ = focus_ = 0;
  TypeWithout(keys_.Unanswered());
}

void X11InputMethod::Late(Clock::time_point asking) {
  if (!lateSince_) lateSince_ = asking;
  if (Clock::now() - *lateSince_ >= kLateToDrop) GiveUp();
}

void X11InputMethod::GiveUp() {
  silent_ = true;
  Close(kGoneBound);
  Open(true);
}

// The server went away: Xlib has closed the method and destroyed its contexts.
void X11InputMethod::Destroyed(XIM, XPointer self, XPointer) {
  auto* im = reinterpret_cast<X11InputMethod*>(self);
  im->method_ = nullptr;
  im->context_ = nullptr;
  im->ended_.clear();
  im->closing_.reset();
  im->serverWindows_.clear();
  im->contextWindow_ = im->focus_ = 0;
  im->tried_ = false;
  im->lateSince_.reset();
  im->TypeWithout(im->keys_.Unanswered());
}

// Xlib waits for a server's answer without end, also when the server has gone: a death the
// display already told of is taken before anything is asked of the server.
void X11InputMethod::NoticeDeath() {
  if (!method_ || !server_ || lost_) return;
  XSync(display_, False);
  std::vector<XEvent> others;
  XEvent event;
  while (method_ && XCheckTypedEvent(display_, DestroyNotify, &event))
    if (!XFilterEvent(&event, None)) others.push_back(event);
  // Back in their order, ahead of the rest.
  for (auto it = others.rbegin(); it != others.rend(); ++it) XPutBackEvent(display_, &*it);
}

void X11InputMethod::WatchForServers() {
  if (watching_) return;
  watching_ = true;
  const ::Window root = DefaultRootWindow(display_);
  serversAtom_ = XInternAtom(display_, "XIM_SERVERS", False);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, root, &attributes);
  XSelectInput(display_, root, attributes.your_event_mask | PropertyChangeMask);
}

bool X11InputMethod::MayTakeUp() const {
  return fallback_ &&
         (announced_ || (probe_ && probe_->Now() == X11InputMethodProbe::Verdict::kAnswered));
}

XIC X11InputMethod::Context(unsigned long window) {
  if (!tried_) Open();
  if (!method_) return nullptr;
  if (context_ && focus_ == window) return context_;
  // What may wait for the server waits for the next call, once this one's wait is spent.
  if (server_ && Spent()) return nullptr;
  if (context_) {
    if (Bounded(Left(), [&] { XSetICValues(context_, XNFocusWindow, window, nullptr); })) {
      GiveUp();
      return Context(window);
    }
    focus_ = window;
  }
  if (context_) return context_;
  // As an opening, a context's creation gets the longer bound.
  Opens();
  const bool exceeded = Bounded(Left(), [&] {
    for (const long style :
         {XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone}) {
      context_ = XCreateIC(method_, XNInputStyle, style, XNClientWindow, window, XNFocusWindow,
                           window, nullptr);
      if (context_) break;
    }
  });
  if (exceeded) {
    GiveUp();
    return Context(window);
  }
  if (!context_) return nullptr;
  contextWindow_ = focus_ = window;
  XSetICFocus(context_);
  return context_;
}

void X11InputMethod::TypeWithout(const std::vector<XEvent>& keys) {
  orphans_.insert(orphans_.end(), keys.begin(), keys.end());
}

bool X11InputMethod::Filter(XEvent& event) {
  const bool taken = FilterHere(event);
  if (orphans_.empty()) return taken;
  // The keys that type without the server come first, in their order, then the key in hand; all
  // pass the method as they come again.
  const bool key = event.type == KeyPress || event.type == KeyRelease;
  if (key && !taken) orphans_.push_back(event);
  for (auto it = orphans_.rbegin(); it != orphans_.rend(); ++it) {
    keys_.PutBack(*it);
    XPutBackEvent(display_, &*it);
  }
  orphans_.clear();
  return taken || key;
}

bool X11InputMethod::FilterHere(XEvent& event) {
  if (event.type == PropertyNotify && watching_ && event.xproperty.atom == serversAtom_ &&
      event.xproperty.window == DefaultRootWindow(display_))
    announced_ = true;
  const bool key = event.type == KeyPress || event.type == KeyRelease;
  if (key && keys_.TypesWithout(event)) return false;
  // Keys for a window that went, whose context waits for its server's commit: the server's
  // answers, and the commit, which LandLate hands on.
  if (key && closing_ && event.xkey.window == closing_->window) {
    if (event.xkey.keycode != 0) keys_.Answered(event);
    return false;
  }
  if (key) {
    NoticeDeath();
    // A server announced itself, or the one that kept silent answered: the user's method may be
    // there again.
    if (std::exchange(takeUp_, false)) {
      Close(kAnswerBound);
      // The answers of the probe that asked on open it; a server that announced itself is asked.
      if (announced_) probe_.reset();
      silent_ = false;
      tried_ = false;
    }
    EndForgotten();
    Context(event.xkey.window);
    // The call's wait is spent (opening the method took it): the key waits for the next call.
    if (method_ && server_ && Spent()) {
      XPutBackEvent(display_, &event);
      return true;
    }
  }
  // A server's late answer for a key that typed without it lately is dropped, whatever came since.
  if (!method_) return key && keys_.Answered(event) == X11InputMethodKeys::Came::kLateAnswer;
  // Only keys and the server's messages may wait for it.
  if (!key && event.type != ClientMessage) return XFilterEvent(&event, None);
  const bool asked = server_;
  bool taken = false;
  const Clock::time_point asking = Clock::now();
  const bool late = Bounded(Left(), [&] { taken = XFilterEvent(&event, None); });
  // A press answered in time shows the server runs; a release answered in time does not, as a
  // server may not be asked for releases at all.
  if (asked && !late && event.type == KeyPress) lateSince_.reset();
  if (!key) {
    if (late) Late(asking);
    return taken && !late;
  }
  if (!taken && !late) {
    const X11InputMethodKeys::Came came = keys_.Answered(event);
    if (came == X11InputMethodKeys::Came::kAnswer) lateSince_.reset();
    return came == X11InputMethodKeys::Came::kLateAnswer;
  }
  if (!asked || event.xkey.keycode == 0) return taken;
  if (method_ && server_) {
    // A key the server did not answer in time is its all the same: it acts on it when it runs
    // again (a composing one turns it into what it commits), so it never types without it too.
    // A server slow once is asked again for the next.
    keys_.Taken(event);
    if (late) Late(asking);
    return true;
  }
  // The server went meanwhile: it answers nothing.
  TypeWithout(keys_.Cut(event));
  orphans_.push_back(event);
  return true;
}

bool X11InputMethod::MayWait(const XEvent& event) const {
  const bool asks =
      event.type == KeyPress || event.type == KeyRelease || event.type == ClientMessage;
  // The probe may answer meanwhile: the event takes the method up only when told here that it may
  // wait, as only then is the host's document let go of.
  takeUp_ = asks && MayTakeUp();
  return asks && (server_ || !tried_ || takeUp_);
}

bool X11InputMethod::AwaitsAnswers() const { return method_ && server_ && keys_.Awaited(); }

std::u32string X11InputMethod::LookUp(const XEvent& press, unsigned long& symbol) {
  XKeyEvent key = press.xkey;
  char bytes[64];
  KeySym found = NoSymbol;
  std::u32string text;
  // Only the context the key was filtered with (or a commit's): a lookup never waits for a server,
  // as it runs with the host's document held.
  XIC context =
      key.type == KeyPress && (focus_ == key.window || key.keycode == 0) ? context_ : nullptr;
  if (context) return LookUpIn(context, key, symbol);
  const int n = XLookupString(&key, bytes, sizeof bytes, &found, nullptr);
  symbol = found;
  // Without an input method a dead key types nothing (not its accent alone).
  if (found >= XK_dead_grave && found <= XK_dead_greek) return text;
  for (int i = 0; i < n; ++i) text += static_cast<char32_t>(static_cast<unsigned char>(bytes[i]));
  return text;
}

void X11InputMethod::Forget(unsigned long window, LateText late) {
  if (!context_ || window != contextWindow_) return;
  // Ended at the next key, where the wait lets go of the host's document, not here, where a
  // closing window may hold it; or once the server answered the keys it holds.
  if (late && server_ && keys_.Awaited()) {
    EndClosing();
    closing_ = Closing{context_, window, std::move(late)};
  } else {
    ended_.push_back(context_);
  }
  context_ = nullptr;
  contextWindow_ = focus_ = 0;
}

void X11InputMethod::EndClosing() {
  if (closing_) ended_.push_back(closing_->context);
  closing_.reset();
}

bool X11InputMethod::LandLate(const XEvent& event) {
  if (!closing_ || event.type != KeyPress || event.xkey.keycode != 0 ||
      event.xkey.window != closing_->window)
    return false;
  XKeyEvent key = event.xkey;
  unsigned long symbol = 0;
  const std::u32string text = LookUpIn(closing_->context, key, symbol);
  const LateText late = std::move(closing_->late);
  EndClosing();
  if (!text.empty()) late(text);
  return true;
}

void X11InputMethod::EndForgotten() {
  // The server answered every key it held: no commit comes for the window that went.
  if (closing_ && !keys_.Awaited()) EndClosing();
  if (ended_.empty() || !method_ || (server_ && Spent())) return;
  NoticeDeath();
  const bool exceeded = Bounded(Left(), [&] {
    for (XIC ended : ended_)
      if (method_ && !lost_) XDestroyIC(ended);
  });
  ended_.clear();
  // A server that did not answer gets no second wait.
  if (exceeded) GiveUp();
}

}  // namespace quillon::platform
