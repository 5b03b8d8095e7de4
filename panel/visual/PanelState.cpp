#include "panel/visual/PanelState.h"

#include "panel/visual/CVisualOb.h"
#include "platform/threads/DiedElsewhere.h"

namespace quillon {
namespace {

thread_local PanelState tState;
// How many deaths of objects named elsewhere this thread's state is rid of.
thread_local std::uint64_t tSeen = 0;
constinit platform::DiedElsewhere gDeaths;

}  // namespace

PanelRef& PanelRef::operator=(CVisualOb* ob) {
  if (ob) ob->panelNamer_.Named();
  ob_ = ob;
  return *this;
}

PanelState& Panel() {
  gDeaths.Scrub(tSeen, tState.captureOwner, tState.focusOwner, tState.keyGrab,
                tState.contextMenuTarget);
  return tState;
}

void ForgetInOtherPanels(const CVisualOb* ob) { gDeaths.Died(ob, ob->panelNamer_); }

}  // namespace quillon
