#pragma once
// The panel's shared state: capture, focus and key-grab owners, the last press time, the shared
// mouse point and the context-menu target. Shared by every editor window of every plug-in
// instance that the calling thread runs, and by nobody else: a host may run editors on several
// GUI threads, and one thread's editors never read or write another's objects. Plain pointers; a
// visual object clears its entries when it dies. Trivially destructible, so that the thread's copy
// needs no exit handler (which would keep the library loaded). GUI thread only.

#include <cstdint>
#include <type_traits>

#include "platform/gfx/RectPoint.h"

namespace quillon {

class CVisualOb;

struct PanelState {
  CVisualOb* captureOwner = nullptr;
  CVisualOb* focusOwner = nullptr;
  CVisualOb* keyGrab = nullptr;
  std::uint32_t lastPressMs = 0;
  platform::POINT mousePoint{};
  CVisualOb* contextMenuTarget = nullptr;
};
static_assert(std::is_trivially_destructible_v<PanelState>);

// The calling thread's.
PanelState& Panel();

}  // namespace quillon
