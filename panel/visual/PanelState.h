#pragma once
// The panel's shared state: capture, focus and key-grab owners, the last press time, the shared
// mouse point and the context-menu target. Shared by every editor window of every plug-in
// instance that the calling thread runs, and by nobody else: a host may run editors on several
// GUI threads, and one thread's editors never read or write another's objects. A visual object
// clears its entries when it dies; one that dies on another thread than a state that named it
// (a host closing an instance elsewhere, its editor still open) is scrubbed from that state by
// its own thread, on its next use. Trivially destructible, so that the thread's copy needs no
// exit handler (which would keep the library loaded). GUI thread only.

#include <cstdint>
#include <type_traits>

#include "platform/gfx/RectPoint.h"

namespace quillon {

class CVisualOb;

// An entry naming a visual object; naming one notes the thread's state in the object.
class PanelRef {
 public:
  PanelRef& operator=(CVisualOb* ob);
  operator CVisualOb*() const { return ob_; }

 private:
  CVisualOb* ob_ = nullptr;
};

struct PanelState {
  PanelRef captureOwner;
  PanelRef focusOwner;
  PanelRef keyGrab;
  std::uint32_t lastPressMs = 0;
  platform::POINT mousePoint{};
  PanelRef contextMenuTarget;
};
static_assert(std::is_trivially_destructible_v<PanelState>);

// The calling thread's.
PanelState& Panel();

// From a dying object's destructor, once the calling thread's state is rid of it: every other
// thread whose state named it drops it on its next use of its state.
void ForgetInOtherPanels(const CVisualOb* ob);

}  // namespace quillon
