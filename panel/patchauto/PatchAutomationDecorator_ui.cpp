/*
 * Passes focus, position and size between the panel and one wrapped object, and lets objects
 * inside reach the automator by walking up their parents.
 */
#include "panel/patchauto/PatchAutomationDecorator_ui.h"

#include "panel/pins/GuiPatchAutomator.h"

namespace quillon {

PatchAutomationDecorator_ui::PatchAutomationDecorator_ui(IGuiHost* host, CDocOb* model)
    : CPaintObject(model),
      automator_(host ? std::make_unique<GuiPatchAutomator>(*host) : nullptr) {}

PatchAutomationDecorator_ui::~PatchAutomationDecorator_ui() {
  automator_.reset();
  if (child_) DeleteChild(child_);
}

void PatchAutomationDecorator_ui::SetChild(CVisualOb* child) {
  if (child_) DeleteChild(child_);
  if (child) AddOwnedChild(child);
}

void PatchAutomationDecorator_ui::SetFocus() {
  if (child_) child_->SetFocus();
}

void PatchAutomationDecorator_ui::SetRect(const RECT& rect) {
  // Placed first: the child's layout may ask where it lies on the panel.
  CPaintObject::SetRect(rect);
  // The child's rect is relative to the decorator: {10, 20, 110, 70} gives the child {0, 0, 100,
  // 50}.
  if (child_) child_->SetRect({0, 0, rect.right - rect.left, rect.bottom - rect.top});
}

VisualSize PatchAutomationDecorator_ui::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  const VisualSize size = child_ ? child_->CalcSize(maxWidth, maxHeight) : VisualSize{};
  StoreCalcSize(size);
  return size;
}

void PatchAutomationDecorator_ui::OnChildRectChanged(CVisualOb* child) {
  const RECT c = child->GetRect();
  const RECT r = GetRect();
  // Takes only the child's width and height: a 100 by 50 child under a corner at (10, 20) gives
  // {10, 20, 110, 70}.
  const RECT sized{r.left, r.top, r.left + (c.right - c.left), r.top + (c.bottom - c.top)};
  if (sized == r) return;
  // Our own SetRect would size the child again; only the rect moves here.
  CPaintObject::SetRect(sized);
}

GuiPatchAutomator* FindPatchAutomator(CVisualOb* object) {
  // A decorator without an automator does not end the search; an outer one may still answer.
  for (; object != nullptr; object = object->GetParent())
    if (auto* decorator = dynamic_cast<PatchAutomationDecorator_ui*>(object))
      if (GuiPatchAutomator* automator = decorator->GetPatchAutomator()) return automator;
  return nullptr;
}

}  // namespace quillon
