#include "platform/gui/x11/X11TopLevel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/gui/x11/X11Connection.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {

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
  const std::string name = Utf16ToUtf8(title);
  Xutf8SetWMProperties(d, window->Id(), name.c_str(), name.c_str(), nullptr, 0, nullptr, nullptr,
                       nullptr);
  Atom close = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, window->Id(), &close, 1);
  XFlush(d);
  return window;
}

}  // namespace quillon::platform
