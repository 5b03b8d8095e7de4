#include "panel/visual/PanelState.h"

namespace quillon {

PanelState& Panel() {
  thread_local PanelState state;
  return state;
}

}  // namespace quillon
