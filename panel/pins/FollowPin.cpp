/*
 * Moves an input pin to another pin's feature, taking it off the old feature's observers before
 * attaching, so that it is not listed with both.
 */
#include "panel/pins/FollowPin.h"

#include "document/features/generic_feature.h"
#include "panel/pins/IGuiPin.h"

namespace quillon {

bool FollowPin(IGuiPin& input, IGuiPin& output) {
  auto* control = dynamic_cast<generic_control*>(&input);
  auto* feature = dynamic_cast<generic_feature*>(&output);
  if (control == nullptr || feature == nullptr || input.GetDirection() != kGuiPinIn) return false;
  if (generic_feature* old = control->GetFeature()) old->RemoveObserver(control);
  return control->Attach(feature);
}

}  // namespace quillon
