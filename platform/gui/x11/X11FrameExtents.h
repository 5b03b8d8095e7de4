#pragma once
// The frame a window manager puts around a top-level window of ours (title bar and borders), as it
// says in _NET_FRAME_EXTENTS: on a window it frames, and on one not yet mapped when asked with
// _NET_REQUEST_FRAME_EXTENTS. None without a window manager. GUI thread.

#include <cstdint>

struct _XDisplay;

namespace quillon::platform {

struct FrameExtents {
  std::int32_t left = 0, right = 0, top = 0, bottom = 0;  // pixels a side
  bool operator==(const FrameExtents&) const = default;
};

// What the window manager set on `window`; false (and `frame` untouched) while it set nothing.
bool ReadFrameExtents(_XDisplay* display, unsigned long window, FrameExtents& frame);

// The frame a window manager will put around `window` once it is mapped: read, else asked of a
// running window manager that answers such requests, waiting at most 200 ms for the answer (it
// comes in a round trip to the window manager). None without one.
FrameExtents FrameBeforeMapping(_XDisplay* display, unsigned long window);

}  // namespace quillon::platform
