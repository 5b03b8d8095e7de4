#include "panel/views/PanelControls.h"

#include "document/structure/CContainer.h"
#include "panel/controls/base/IPanelControl.h"
#include "panel/groups/CGroup.h"

namespace quillon {

void AddPanelControls(CVisualOb& view, CContainer& structure) {
  for (CDocOb* child : structure.GetChildren()) {
    auto* control = dynamic_cast<IPanelControl*>(child);
    if (!control) continue;
    auto* holder = new CGroupStack(child);
    holder->SetSpacing(0, 0);
    view.AddOwnedChild(holder);
    control->BuildPanelView(holder);
    // Placed once its face is in it, so that the face is laid out in its rectangle.
    holder->SetRect(child->GetRect(kPanelView));
  }
}

}  // namespace quillon
