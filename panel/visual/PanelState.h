#pragma once
// The panel's process-wide state, shared by every editor window of every plug-in instance in the
// process: capture, focus and key-grab owners, the last press time, the shared mouse point and
// the context-menu target. Plain pointers; a visual object clears its entries when it dies.
// GUI thread only.

#include <cstdint>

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

PanelState& Panel();

}  // namespace quillon
