#include "panel/visual/PanelState.h"

namespace quillon {

PanelState& Panel() {
  static PanelState state;
  return state;
}

}  // namespace quillon
