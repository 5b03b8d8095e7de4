#include "platform/gui/x11/X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Window.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {

namespace {

constexpr const char* kProperty = "QUILLON_SELECTION";
// How long past a paste's deadline its caller waits for the thread's verdict: an answer that came
// in time, which a busy machine kept the thread from reading until then, still counts.
constexpr auto kVerdictWait = std::chrono::milliseconds(200);

int Slot(ClipboardKind kind) { return static_cast<int>(kind); }

// STRING is Latin-1: what it cannot hold becomes '?'.
std::string ToLatin1(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) ++i;  // one '?' for the pair
    out += c <= 0xFF ? static_cast<char>(c) : '?';
  }
  return out;
}

std::u16string FromLatin1(std::string_view text) {
  std::u16string out;
  for (const char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

// One clipboard a display, while anybody holds it.
struct Clipboards {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<X11Clipboard>> byDisplay;
};

Clipboards& TheClipboards() {
  static Clipboards clipboards;
  return clipboards;
}

}  // namespace

struct X11Clipboard::Request {
  bool put = false;
  ClipboardKind kind = ClipboardKind::clipboard;
  Clock::time_point deadline;
  std::u16string text;  // what a put offers; what a get found
  bool done = false;
  bool behind = false;  // waited for another paste's conversion (the thread's)
};

std::shared_ptr<X11Clipboard> X11Clipboard::For(const std::string& display) {
  Clipboards& all = TheClipboards();
  const std::lock_guard lock(all.mutex);
  std::weak_ptr<X11Clipboard>& slot = all.byDisplay[display];
  std::shared_ptr<X11Clipboard> clipboard = slot.lock();
  if (!clipboard || clipboard->Lost()) {
    clipboard.reset(new X11Clipboard(display));
    slot = clipboard;
  }
  return clipboard;
}

X11Clipboard::~X11Clipboard() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  eventfd_write(wake_, 1);
  thread_.join();
  close(wake_);
}

bool X11Clipboard::Lost() const {
  const std::lock_guard lock(mutex_);
  return failed_ || (connection_ && connection_->Lost());
}

bool X11Clipboard::Start() {
  if (connection_) return !connection_->Lost();
  if (failed_) return false;
  std::string why;
  std::shared_ptr<X11Connection> connection = X11Connection::Open(why, display_.c_str());
  wake_ = connection ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
  if (wake_ < 0) {
    failed_ = true;
    return false;
  }
  connection_ = std::move(connection);
  ::Display* d = connection_->Display();
  // Its property's changes tell of the parts of a transfer in parts.
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  window_ = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          CWEventMask, &attributes);
  XFlush(d);
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), kThreadName);
    Run();
  });
  return true;
}

void X11Clipboard::Put(ClipboardKind kind, std::u16string text) {
  auto request = std::make_shared<Request>(Request{
      true, kind, Clock::now() + std::chrono::milliseconds(kAnswerWaitMs), std::move(text)});
  if (!Queue(request)) return;
  std::unique_lock lock(mutex_);
  answered_.wait_until(lock, request->deadline, [&] { return request->done; });
}

std::u16string X11Clipboard::Get(ClipboardKind kind) {
  return Text(Ask(kind), std::chrono::milliseconds(kTransferWaitMs + kAnswerWaitMs))
      .value_or(std::u16string());
}

std::shared_ptr<X11Clipboard::Request> X11Clipboard::Ask(ClipboardKind kind) {
  auto request = std::make_shared<Request>(
      Request{false, kind, Clock::now() + std::chrono::milliseconds(kAnswerWaitMs)});
  if (!Queue(request)) {
    const std::lock_guard lock(mutex_);
    request->done = true;
  }
  return request;
}

std::optional<std::u16string> X11Clipboard::Text(const std::shared_ptr<Request>& request,
                                                 std::chrono::milliseconds wait) {
  const Clock::time_point until = Clock::now() + wait;
  std::unique_lock lock(mutex_);
  // The thread moves the deadline on while the parts of a transfer come, and has the say at it.
  for (;;) {
    if (request->done) return std::move(request->text);
    const Clock::time_point now = Clock::now();
    const Clock::time_point giveUp = request->deadline + kVerdictWait;
    if (now >= giveUp) return std::u16string();
    if (now >= until) return std::nullopt;
    answered_.wait_until(lock, std::min(giveUp, until));
  }
}

bool X11Clipboard::Queue(const std::shared_ptr<Request>& request) {
  const std::lock_guard lock(mutex_);
  if (!Start()) return false;
  requests_.push_back(request);
  eventfd_write(wake_, 1);
  return true;
}

// ---- The thread ----

void X11Clipboard::Run() {
  ::Display* d = connection_->Display();
  for (;;) {
    // Woken, then the requests: one that comes in between wakes the next poll.
    eventfd_t ignored = 0;
    eventfd_read(wake_, &ignored);
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) break;
      queue_.insert(queue_.end(), requests_.begin(), requests_.end());
      requests_.clear();
    }
    // An answer read may let the next request start, and any round trip may have read events
    // that no poll will report. What came in time is read before a wait runs out.
    bool more = true;
    while (more) {
      const bool served = ServeEvents();
      Expire();
      more = Advance() || served;
    }
    if (!connection_->Lost()) XFlush(d);
    int timeout = -1;
    if (converting_) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(Due() - Clock::now());
      timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }
    pollfd fds[2] = {{wake_, POLLIN, 0}, {connection_->Fd(), POLLIN, 0}};
    poll(fds, connection_->Lost() ? 1 : 2, timeout);
  }
  // Nobody waits any more: the last holder let go.
  if (converting_) Conclude({});
  for (const std::shared_ptr<Request>& request : queue_) Finish(request, {});
  // Closed by the thread that used it: Xlib, having found a connection lost on one thread, waits
  // forever when another closes it.
  if (!connection_->Lost()) XDestroyWindow(d, window_);
  std::shared_ptr<X11Connection> closing;
  {
    const std::lock_guard lock(mutex_);
    closing = std::move(connection_);
  }
}

bool X11Clipboard::Advance() {
  bool took = false;
  // A copy never waits for another program's answer; pastes are converted one at a time.
  for (auto next = queue_.begin(); next != queue_.end();) {
    const std::shared_ptr<Request> request = *next;
    if (converting_ && !request->put) {
      request->behind = true;
      ++next;
      continue;
    }
    next = queue_.erase(next);
    took = true;
    if (connection_->Lost()) {
      Finish(request, {});
      continue;
    }
    ::Display* d = connection_->Display();
    const unsigned long selection = SelectionAtom(request->kind);
    const int slot = Slot(request->kind);
    if (request->put) {
      texts_[slot] = std::move(request->text);
      owned_[slot] = true;
      XSetSelectionOwner(d, selection, window_, CurrentTime);
      // The server has it before the copy returns: a client that asks next asks us.
      XSync(d, False);
      Finish(request, {});
      continue;
    }
    const ::Window owner = XGetSelectionOwner(d, selection);
    if (owner == None || owner == window_) {
      Finish(request, owner == None ? std::u16string() : texts_[slot]);
      continue;
    }
    const unsigned long property = AtomNamed(kProperty);
    XDeleteProperty(d, window_, property);
    target_ = AtomNamed("UTF8_STRING");
    XConvertSelection(d, selection, target_, property, window_, CurrentTime);
    converting_ = request;
    // The owner has the whole wait from our request on, unless the paste waited for its turn.
    if (request->behind) continue;
    const std::lock_guard lock(mutex_);
    request->deadline = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  }
  return took;
}

bool X11Clipboard::ServeEvents() {
  bool any = false;
  ::Display* d = connection_->Display();
  while (!connection_->Lost() && XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    any = true;
    if (event.type == SelectionRequest && event.xselectionrequest.owner == window_) {
      Answer(event);
    } else if (event.type == SelectionNotify && event.xselection.requestor == window_) {
      Converted(event);
    } else if (event.type == PropertyNotify && transfer_.on && event.xproperty.window == window_ &&
               event.xproperty.atom == AtomNamed(kProperty) &&
               event.xproperty.state == PropertyNewValue) {
      Part();
    } else if (event.type == SelectionClear && event.xselectionclear.window == window_) {
      const ::Atom selection = event.xselectionclear.selection;
      const int slot =
          Slot(selection == SelectionAtom(ClipboardKind::clipboard) ? ClipboardKind::clipboard
                                                                    : ClipboardKind::primary);
      // Not when we took it back since (the clear is older than our last copy).
      if (XGetSelectionOwner(d, selection) != window_) {
        owned_[slot] = false;
        texts_[slot].clear();
      }
    }
  }
  return any;
}

void X11Clipboard::Expire() {
  const Clock::time_point now = Clock::now();
  if (converting_ && (now >= Due() || connection_->Lost())) Conclude({});
  std::erase_if(queue_, [&](const std::shared_ptr<Request>& request) {
    if (request->put || now < request->deadline) return false;
    Finish(request, {});
    return true;
  });
}

void X11Clipboard::Finish(const std::shared_ptr<Request>& request, std::u16string text) {
  {
    const std::lock_guard lock(mutex_);
    request->text = std::move(text);
    request->done = true;
  }
  answered_.notify_all();
}

void X11Clipboard::Converted(const XEvent& notify) {
  // An answer to a conversion that gave up already: its property is dropped by the next.
  if (!converting_ || transfer_.on || notify.xselection.target != target_ ||
      notify.xselection.selection != SelectionAtom(converting_->kind))
    return;
  ::Display* d = connection_->Display();
  const unsigned long property = AtomNamed(kProperty);
  if (notify.xselection.property == None) {
    // No UTF-8 from that owner: its Latin-1, within what is left of the same wait.
    if (target_ != XA_STRING) {
      target_ = XA_STRING;
      XConvertSelection(d, SelectionAtom(converting_->kind), target_, property, window_,
                        CurrentTime);
      return;
    }
    Conclude({});
    return;
  }
  ::Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::u16string text;
  // Read and deleted: for a transfer in parts, the deletion asks for its first part.
  if (XGetWindowProperty(d, window_, property, 0, 0x7FFFFFFF, True, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success) {
    if (type == AtomNamed("INCR")) {
      if (data) XFree(data);
      const Clock::time_point now = Clock::now();
      transfer_ = {true,
                   None,
                   {},
                   now + std::chrono::milliseconds(kAnswerWaitMs),
                   now + std::chrono::milliseconds(kTransferWaitMs)};
      Extend();
      return;
    }
    if (format == 8 && data) text = Decoded(type, {reinterpret_cast<const char*>(data), count});
  }
  if (data) XFree(data);
  Conclude(std::move(text));
}

void X11Clipboard::Part() {
  ::Display* d = connection_->Display();
  ::Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window_, AtomNamed(kProperty), 0, 0x7FFFFFFF, True, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success)
    return;
  // Gone already: a part the owner wrote in several changes, all read at the first.
  if (type == None) {
    if (data) XFree(data);
    return;
  }
  // The deletion asked for the next part; an empty one ends the transfer.
  std::string& bytes = transfer_.bytes;
  if (format == 8 && data) {
    if (transfer_.type == None) transfer_.type = type;
    bytes.append(reinterpret_cast<const char*>(data),
                 std::min<std::size_t>(count, kKeptBytes - bytes.size()));
  }
  if (data) XFree(data);
  if (count == 0) {
    Conclude(transfer_.given ? std::u16string() : Decoded(transfer_.type, bytes));
    return;
  }
  transfer_.partDue = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  if (!transfer_.given && bytes.size() == kKeptBytes) {
    // As much as a paste takes: the paste has it now, and the rest is only read.
    Finish(converting_, Decoded(transfer_.type, bytes));
    transfer_.given = true;
  }
  Extend();
}

void X11Clipboard::Extend() {
  if (transfer_.given) return;
  const std::lock_guard lock(mutex_);
  converting_->deadline = Due();
}

X11Clipboard::Clock::time_point X11Clipboard::Due() const {
  return transfer_.on ? std::min(transfer_.partDue, transfer_.end) : converting_->deadline;
}

void X11Clipboard::Conclude(std::u16string text) {
  if (!transfer_.given) Finish(converting_, std::move(text));
  converting_ = nullptr;
  transfer_ = {};
}

std::u16string X11Clipboard::Decoded(unsigned long type, std::string_view bytes) const {
  if (type == XA_STRING) return FromLatin1(bytes);
  if (type == AtomNamed("UTF8_STRING")) return Utf8ToUtf16(bytes);
  return {};
}

void X11Clipboard::Answer(const XEvent& event) {
  ::Display* d = connection_->Display();
  const XSelectionRequestEvent& request = event.xselectionrequest;
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  const bool clipboard = request.selection == SelectionAtom(ClipboardKind::clipboard);
  const int slot = Slot(clipboard ? ClipboardKind::clipboard : ClipboardKind::primary);
  // Old clients name no property: the target's name serves.
  const ::Atom property = request.property == None ? request.target : request.property;
  const ::Atom utf8 = AtomNamed("UTF8_STRING");
  const ::Atom targets = AtomNamed("TARGETS");
  const ::Atom textTarget = AtomNamed("TEXT");
  if (owned_[slot] && (clipboard || request.selection == XA_PRIMARY)) {
    const std::u16string& text = texts_[slot];
    if (request.target == targets) {
      const ::Atom list[] = {targets, utf8, textTarget, XA_STRING};
      XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list), 4);
      reply.xselection.property = property;
    } else if (request.target == utf8 || request.target == textTarget ||
               request.target == XA_STRING) {
      const bool latin1 = request.target == XA_STRING;
      const std::string bytes = latin1 ? ToLatin1(text) : Utf16ToUtf8(text);
      XChangeProperty(d, request.requestor, property, latin1 ? XA_STRING : utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
      reply.xselection.property = property;
    }
  }
  XSendEvent(d, request.requestor, False, 0, &reply);
}

unsigned long X11Clipboard::AtomNamed(const char* name) const {
  return XInternAtom(connection_->Display(), name, False);
}

unsigned long X11Clipboard::SelectionAtom(ClipboardKind kind) const {
  return kind == ClipboardKind::clipboard ? AtomNamed("CLIPBOARD") : XA_PRIMARY;
}

X11Clipboard* X11ClipboardOf(Window* window) {
  auto* x11 = dynamic_cast<X11Window*>(window);
  return x11 && x11->Connection() ? x11->Connection()->Clipboard() : nullptr;
}

}  // namespace quillon::platform
