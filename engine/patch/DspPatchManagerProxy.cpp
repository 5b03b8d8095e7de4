#include "engine/patch/DspPatchManagerProxy.h"

#include "engine/patch/IPatchStructure.h"

namespace quillon {

dsp_patch_parameter_base* DspPatchManagerProxy::CreateParameterForPin(
    const ParameterDescription& parameter, const InterfaceObject& pin) {
  return outer_ ? outer_->CreateParameterForPin(parameter, pin) : nullptr;
}

void DspPatchManagerProxy::ConnectPin(std::int32_t handle, UPlug* pin) {
  if (outer_) outer_->ConnectPin(handle, pin);
}

void DspPatchManagerProxy::ConnectPinByHandle(std::int32_t handle, UPlug* pin) {
  if (outer_) outer_->ConnectPinByHandle(handle, pin);
}

bool DspPatchManagerProxy::ConnectHostControl(std::int32_t hostControl, UPlug* pin) {
  return parent_ && parent_->RouteHostControl(hostControl, pin);
}

}  // namespace quillon
