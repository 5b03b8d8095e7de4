#include "platform/gui/x11/X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <string_view>
#include <utility>

#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Window.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {

namespace {

constexpr const char* kProperty = "QUILLON_SELECTION";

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

}  // namespace

X11Clipboard::X11Clipboard(X11Connection& connection) : connection_(connection) {
  ::Display* d = connection_.Display();
  XSetWindowAttributes attributes{};
  window_ = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                          0, &attributes);
}

X11Clipboard::~X11Clipboard() {
  if (!connection_.Lost()) XDestroyWindow(connection_.Display(), window_);
}

unsigned long X11Clipboard::AtomNamed(const char* name) const {
  return XInternAtom(connection_.Display(), name, False);
}

unsigned long X11Clipboard::SelectionAtom(ClipboardKind kind) const {
  return kind == ClipboardKind::clipboard ? AtomNamed("CLIPBOARD") : XA_PRIMARY;
}

void X11Clipboard::Put(ClipboardKind kind, std::u16string text) {
  if (connection_.Lost()) return;
  texts_[Slot(kind)] = std::move(text);
  owned_[Slot(kind)] = true;
  XSetSelectionOwner(connection_.Display(), SelectionAtom(kind), window_, CurrentTime);
  XFlush(connection_.Display());
}

std::u16string X11Clipboard::Get(ClipboardKind kind) {
  if (connection_.Lost()) return {};
  const unsigned long selection = SelectionAtom(kind);
  const ::Window owner = XGetSelectionOwner(connection_.Display(), selection);
  if (owner == None) return {};
  if (owner == window_) return texts_[Slot(kind)];
  std::u16string text;
  if (Convert(selection, AtomNamed("UTF8_STRING"), text) || Convert(selection, XA_STRING, text))
    return text;
  return {};
}

bool X11Clipboard::Convert(unsigned long selection, unsigned long target, std::u16string& text) {
  ::Display* d = connection_.Display();
  const unsigned long property = AtomNamed(kProperty);
  XDeleteProperty(d, window_, property);
  XConvertSelection(d, selection, target, property, window_, CurrentTime);
  XFlush(d);
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  XEvent notify;
  while (!XCheckTypedWindowEvent(d, window_, SelectionNotify, &notify)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0 || connection_.Lost()) return false;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
  if (notify.xselection.property == None) return false;
  ::Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window_, property, 0, 0x7FFFFFFF, True, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success)
    return false;
  const std::string_view bytes(reinterpret_cast<const char*>(data), data ? count : 0);
  const bool ok = format == 8 && (type == AtomNamed("UTF8_STRING") || type == XA_STRING);
  if (ok) text = type == XA_STRING ? FromLatin1(bytes) : Utf8ToUtf16(bytes);
  if (data) XFree(data);
  return ok;
}

bool X11Clipboard::Handle(const XEvent& event) {
  if (event.type == SelectionRequest && event.xselectionrequest.owner == window_) {
    Answer(event);
    return true;
  }
  if (event.xany.window != window_) return false;
  if (event.type == SelectionClear) {
    const bool clipboard =
        event.xselectionclear.selection == SelectionAtom(ClipboardKind::clipboard);
    const int slot = Slot(clipboard ? ClipboardKind::clipboard : ClipboardKind::primary);
    owned_[slot] = false;
    texts_[slot].clear();
  }
  return true;
}

void X11Clipboard::Answer(const XEvent& event) {
  ::Display* d = connection_.Display();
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
  XFlush(d);
}

X11Clipboard* X11ClipboardOf(Window* window) {
  auto* x11 = dynamic_cast<X11Window*>(window);
  return x11 && x11->Connection() ? &x11->Connection()->Clipboard() : nullptr;
}

}  // namespace quillon::platform
