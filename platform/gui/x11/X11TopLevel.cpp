#include "platform/gui/x11/X11TopLevel.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11FrameExtents.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {

namespace {

// Deep enough for any real window tree; a bound against a tree changing under us.
constexpr int kMaxDepth = 64;
constexpr char kResourceName[] = "quillon";
constexpr char kResourceClass[] = "Quillon";

// Title, class and the close request, before the window is mapped: a window manager reads its
// hints when it maps the window.
void NameTopLevel(::Display* d, ::Window id, const std::u16string& title) {
  const std::string name = Utf16ToUtf8(title);
  std::string resourceName = kResourceName, resourceClass = kResourceClass;
  XClassHint classHint{resourceName.data(), resourceClass.data()};
  Xutf8SetWMProperties(d, id, name.c_str(), name.c_str(), nullptr, 0, nullptr, nullptr, &classHint);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
    XChangeProperty(d, id, XInternAtom(d, property, False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(name.data()),
                    static_cast<int>(name.size()));
  Atom close = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, id, &close, 1);
}

struct ScreenRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// Where `owner` is on the screen; nothing when it does not exist (any more).
bool OwnerRect(::Display* d, ::Window owner, ScreenRect& rect) {
  XWindowAttributes a{};
  if (owner == 0 || !XGetWindowAttributes(d, owner, &a)) return false;
  ::Window child = 0;
  if (!XTranslateCoordinates(d, owner, DefaultRootWindow(d), 0, 0, &rect.x, &rect.y, &child))
    return false;
  rect.width = a.width;
  rect.height = a.height;
  return true;
}

// A dialog of the size centred over `owner`, else over the screen; kept on the screen with the
// frame around it. Its place is the frame's corner (north-west gravity: a window manager puts its
// frame's corner there, and without one the window is there, frameless).
struct DialogSpot {
  ScreenRect rect;
  bool owned = false;
};

DialogSpot SpotFor(::Display* d, ::Window owner, std::int32_t width, std::int32_t height,
                   const FrameExtents& frame) {
  const std::int32_t screenWidth = DisplayWidth(d, DefaultScreen(d));
  const std::int32_t screenHeight = DisplayHeight(d, DefaultScreen(d));
  const std::int32_t w = std::clamp(width, 1, screenWidth);
  const std::int32_t h = std::clamp(height, 1, screenHeight);
  ScreenRect over{0, 0, screenWidth, screenHeight};
  const bool owned = OwnerRect(d, owner, over);
  const std::int32_t outerWidth = w + frame.left + frame.right;
  const std::int32_t outerHeight = h + frame.top + frame.bottom;
  const std::int32_t left = std::clamp(over.x + (over.width - w) / 2 - frame.left, 0,
                                       std::max(0, screenWidth - outerWidth));
  const std::int32_t top = std::clamp(over.y + (over.height - h) / 2 - frame.top, 0,
                                      std::max(0, screenHeight - outerHeight));
  return {{left, top, w, h}, owned};
}

// Its owner and the place it asks for; the window manager reads both when it maps the window, and
// again when they change.
void HintDialog(::Display* d, ::Window id, ::Window owner, const DialogSpot& spot) {
  if (spot.owned) XSetTransientForHint(d, id, owner);
  XSizeHints size{};
  size.flags = PPosition | PSize | PMinSize | PMaxSize;
  size.x = spot.rect.x;
  size.y = spot.rect.y;
  size.width = size.min_width = size.max_width = spot.rect.width;
  size.height = size.min_height = size.max_height = spot.rect.height;
  XSetWMNormalHints(d, id, &size);
}

::Window OwnerOver(::Display* d, unsigned long over) {
  return over == 0 ? 0 : X11TopLevelOf(d, over);
}

}  // namespace

std::unique_ptr<X11Window> OpenX11TopLevel(const std::u16string& title, std::int32_t width,
                                           std::int32_t height, WindowHandler& handler,
                                           std::string& why) {
  std::shared_ptr<X11Connection> connection = X11Connection::Open(why);
  if (!connection) return nullptr;
  ::Display* d = connection->Display();
  const std::int32_t w = std::clamp(width, 1, DisplayWidth(d, DefaultScreen(d)));
  const std::int32_t h = std::clamp(height, 1, DisplayHeight(d, DefaultScreen(d)));
  auto window = std::make_unique<X11Window>(connection, DefaultRootWindow(d), RECT{0, 0, w, h},
                                            handler, X11Window::Kind::top);
  NameTopLevel(d, window->Id(), title);
  window->Map();
  return window;
}

std::unique_ptr<X11Window> OpenX11Dialog(const std::shared_ptr<X11Connection>& connection,
                                         const std::u16string& title, std::int32_t width,
                                         std::int32_t height, unsigned long over,
                                         WindowHandler& handler) {
  ::Display* d = connection->Display();
  const ::Window owner = OwnerOver(d, over);
  DialogSpot spot = SpotFor(d, owner, width, height, {});
  const ScreenRect& r = spot.rect;
  auto window = std::make_unique<X11Window>(connection, DefaultRootWindow(d),
                                            RECT{r.x, r.y, r.x + r.width, r.y + r.height}, handler,
                                            X11Window::Kind::dialog);
  const ::Window id = window->Id();
  NameTopLevel(d, id, title);
  Atom dialogType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(d, id, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dialogType), 1);
  HintDialog(d, id, owner, spot);
  // The frame a window manager puts around it (which its type, owner and fixed size decide) stays
  // on the screen too.
  if (const FrameExtents frame = FrameBeforeMapping(d, id); frame != FrameExtents{}) {
    spot = SpotFor(d, owner, width, height, frame);
    XMoveWindow(d, id, spot.rect.x, spot.rect.y);
    HintDialog(d, id, owner, spot);
  }
  window->Map();
  return window;
}

void KeepX11DialogOver(X11Window& dialog, unsigned long over) {
  const std::shared_ptr<X11Connection>& connection = dialog.Connection();
  if (connection->Lost() || !dialog.Exists()) return;
  ::Display* d = connection->Display();
  const ::Window owner = OwnerOver(d, over);
  ::Window was = 0;
  if (owner == 0 || (XGetTransientForHint(d, dialog.Id(), &was) && was == owner)) return;
  const RECT size = dialog.ClientRect();
  FrameExtents frame;
  ReadFrameExtents(d, dialog.Id(), frame);
  const DialogSpot spot = SpotFor(d, owner, size.right - size.left, size.bottom - size.top, frame);
  if (!spot.owned) return;
  HintDialog(d, dialog.Id(), owner, spot);
  XMoveWindow(d, dialog.Id(), spot.rect.x, spot.rect.y);
  XFlush(d);
}

unsigned long X11TopLevelOf(::Display* d, unsigned long window) {
  // None while no window manager ever named the atom: then no window has the property.
  const Atom wmState = XInternAtom(d, "WM_STATE", True);
  ::Window at = window;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    if (wmState != None) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      const bool managed = XGetWindowProperty(d, at, wmState, 0, 0, False, AnyPropertyType, &type,
                                              &format, &count, &after, &data) == Success &&
                           type != None;
      if (data) XFree(data);
      if (managed) return at;
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, at, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (at == root) return 0;
    if (parent == root) return at;
    at = parent;
  }
  return at;
}

}  // namespace quillon::platform
