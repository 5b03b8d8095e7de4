/*
 * Calls a pin's delegates in the order they were added; the derived pins decide when a change or a
 * lost connection is announced.
 */
#include "panel/pins/IGuiPin.h"

#include "panel/pins/HasGuiPins.h"

namespace quillon {

GuiPin::~GuiPin() { ReleaseDelegates(); }

void GuiPin::ReleaseDelegates() {
  // The member list is emptied before the first Release, so a notification raised meanwhile finds
  // no half-released delegate.
  std::vector<IGuiPinUpdateDelegate*> released;
  released.swap(delegates_);
  for (IGuiPinUpdateDelegate* delegate : released) delegate->Release();
}

void GuiPin::Connect(HasGuiPins& owner, std::int32_t index, IGuiPinUpdateDelegate* delegate) {
  owner.AddPin(index, this, false);
  if (delegate) AddDelegate(delegate);
}

void GuiPin::AddDelegate(IGuiPinUpdateDelegate* delegate) {
  if (delegate) delegates_.push_back(delegate);
}

void GuiPin::NotifyUpdate(std::int32_t voice) {
  // Counting by index stays valid if a delegate adds another and the vector reallocates.
  for (std::size_t i = 0; i < delegates_.size(); ++i) delegates_[i]->OnPinUpdate(voice);
}

void GuiPin::NotifyUntilHandled() {
  for (std::size_t i = 0; i < delegates_.size(); ++i)
    if (delegates_[i]->OnPinDisconnected()) return;  // the pin may be gone
}

}  // namespace quillon
