#include "platform/gui/x11/X11FrameExtents.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/threads/Locks.h"

namespace quillon::platform {
namespace {

// A window manager answers at once; this bounds the wait for one that says it answers and does not.
constexpr int kAnswerPolls = 100;
constexpr std::chrono::milliseconds kAnswerPoll{2};

// A property's 32-bit items (CARDINAL, WINDOW or ATOM); none when the window or the property is
// not there.
std::vector<unsigned long> LongsOf(::Display* d, ::Window window, const char* name, Atom type,
                                   long most) {
  const Atom property = XInternAtom(d, name, True);  // None while nobody ever named it
  std::vector<unsigned long> longs;
  if (property == None || window == 0) return longs;
  Atom got = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, property, 0, most, False, type, &got, &format, &count, &after,
                         &data) == Success &&
      got == type && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    longs.assign(items, items + count);
  }
  if (data) XFree(data);
  return longs;
}

// A window manager runs (its check window names itself while it lives) and answers
// _NET_REQUEST_FRAME_EXTENTS.
bool AnswersFrameRequests(::Display* d) {
  const ::Window root = DefaultRootWindow(d);
  const std::vector<unsigned long> check =
      LongsOf(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
  if (check.size() != 1 || LongsOf(d, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1) != check)
    return false;
  const std::vector<unsigned long> supported = LongsOf(d, root, "_NET_SUPPORTED", XA_ATOM, 1 << 12);
  const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", True);
  return request != None &&
         std::find(supported.begin(), supported.end(), request) != supported.end();
}

}  // namespace

bool ReadFrameExtents(::Display* d, unsigned long window, FrameExtents& frame) {
  const std::vector<unsigned long> sides = LongsOf(d, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
  if (sides.size() != 4) return false;
  // No side is wider than the screen, whatever a window manager says.
  const auto side = [](unsigned long value, int most) {
    return static_cast<std::int32_t>(std::min(value, static_cast<unsigned long>(most)));
  };
  const int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
  frame = {side(sides[0], width), side(sides[1], width), side(sides[2], height),
           side(sides[3], height)};
  return true;
}

FrameExtents FrameBeforeMapping(::Display* d, unsigned long window) {
  FrameExtents frame;
  if (ReadFrameExtents(d, window, frame) || !AnswersFrameRequests(d)) return frame;
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &request);
  XFlush(d);
  WaitUntil([&] { return ReadFrameExtents(d, window, frame); }, kAnswerPolls, kAnswerPoll);
  return frame;
}

}  // namespace quillon::platform
