/*
 * Passes parameter creation and pin connections on to the oversampler's patch manager, looked up
 * again on each call, while host-control pins go to the oversampler's parent. With no manager,
 * creation returns null and connections do nothing.
 */
#include "engine/patch/DspPatchManagerProxy.h"

#include "engine/container/ug_container.h"

namespace quillon {

IDspPatchManager* DspPatchManagerProxy::outer() const {
  return oversampler_ ? oversampler_->GetPatchManager() : nullptr;
}

dsp_patch_parameter_base* DspPatchManagerProxy::CreateParameterForPin(
    const ParameterDescription& parameter, const PinDescription& pin) {
  IDspPatchManager* manager = outer();
  return manager ? manager->CreateParameterForPin(parameter, pin) : nullptr;
}

void DspPatchManagerProxy::ConnectPin(std::int32_t handle, UPlug* pin) {
  if (IDspPatchManager* manager = outer()) manager->ConnectPin(handle, pin);
}

void DspPatchManagerProxy::ConnectPinByHandle(std::int32_t handle, UPlug* pin) {
  if (IDspPatchManager* manager = outer()) manager->ConnectPinByHandle(handle, pin);
}

bool DspPatchManagerProxy::ConnectHostControl(std::int32_t hostControl, UPlug* pin) {
  // The cast gives null both for a missing parent and for one that is not a ug_container, so
  // either way false is returned.
  auto* parent = dynamic_cast<ug_container*>(oversampler_ ? oversampler_->Parent() : nullptr);
  return parent && parent->RouteHostControl(hostControl, pin);
}

}  // namespace quillon
