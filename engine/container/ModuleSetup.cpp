/*
 * Equips a freshly made module with its engine, handle, plugs and buffers. Both entry points run
 * SetupModule, which takes the pins from the module's own list or from its type and makes a plug
 * for each. A plug fed by a host control then goes to the structure's parameter setter, and a
 * parameter pin to a new parameter of the patch manager. The parent must be set beforehand,
 * because engine, parameter owner and setter are all reached through it.
 */
#include "engine/container/ModuleSetup.h"

#include <algorithm>
#include <memory>

#include "engine/module/IDspPatchManager.h"
#include "engine/module/IDspStructure.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/container/ServiceModules.h"
#include "engine/patch/dsp_patch_parameter_base.h"
#include "engine/module/ug_base.h"
#include "engine/module/HostControls.h"
#include "engine/module/IModuleType.h"
#include "engine/module/ModuleFlags.h"
#include "engine/module/ParameterDescription.h"

namespace quillon {
namespace {

void RouteToSetter(ug_base& module, const PinDescription& pin, UPlug* plug) {
  IDspStructure* structure = module.Parent();
  if (!structure) return;
  if (auto* setter = dynamic_cast<IParameterSetter*>(structure->GetParameterSetter()))
    setter->ConnectHostControl(LookupHostControl(pin.NameRef()), plug);
}

// A parameter pin of a module without a document gets a local DSP parameter of its own.
void ConnectToNewParameter(ug_base& module, const IModuleType& type, const PinDescription& pin,
                           UPlug* plug) {
  IDspPatchManager* manager = module.GetPatchManager();
  // A negative parameter id is looked up as 0.
  const ParameterDescription* description = type.FindParameter(std::max(0, pin.ParameterId()));
  if (!manager || !description) return;
  if (dsp_patch_parameter_base* parameter = manager->CreateParameterForPin(*description, pin))
    parameter->ConnectPlug(plug);
}

void SetupModule(ug_base& module, IModuleType* type) {
  // Comes before the handle is allocated, as the engine that gives it is inherited here.
  if (auto* structure = dynamic_cast<ug_base*>(module.Parent())) {
    module.SetAudioMaster(structure->AudioMaster());
    module.SetParameterOwner(structure->ParameterOwner());
  }
  if (IQnAudioMaster* engine = module.AudioMaster()) engine->AllocateHandle(&module);

  // Without a type the module must list its own pins, so the branches below that read the type are
  // reached only when there is one.
  const bool builtIn = !type || type->GetModuleFlags().Has(ModuleFlag::builtIn);
  PinList listed;
  if (builtIn) module.ListInterface(listed);
  for (std::size_t n = 0;; ++n) {
    const PinDescription* pin =
        builtIn ? (n < listed.size() ? &listed[n] : nullptr) : type->PinAt(n);
    if (!pin) break;
    // Such a pin gets no plug at setup.
    if (pin->GetFlags() & PinFlag::autoDuplicate) continue;
    UPlug* plug = module.AddPlug(std::make_unique<UPlug>(&module, *pin));
    // A type described outside its class points its plugs at the module's variables here.
    if (!builtIn) module.BindPinVariable(pin->GetPinIndex(), plug);
    if (plug->flags & PlugFlag::hostControl)
      RouteToSetter(module, *pin, plug);
    else if (type && (pin->GetFlags() & PinFlag::parameter))
      ConnectToNewParameter(module, *type, *pin, plug);
  }
  // Left until the loop is done, so that every plug made above exists.
  module.AllocateBuffers();
}

}  // namespace

void SetupFromModuleInfo(ug_base& module, IModuleType& type) { SetupModule(module, &type); }

void SetupFromPinList(ug_base& module) { SetupModule(module, nullptr); }

}  // namespace quillon
