#pragma once
// The frame of the document-side GUI modules: modules that exist only in the document, show on
// the structure view and hand values between their GUI pins on the GUI thread, with no DSP
// object. A member maps each pin it backs to a feature of its own: an output to a value it holds,
// an input to a control it owns, which the pin's decorator attaches to the value at the far end
// of the pin's wire (Plug_decorator_sdk2). Pins it does not map get a feature made by their
// decorator, owned there and telling the module as its own would.
//
// Every member is persistent under its class name, schema 1, with CUG's record and nothing more;
// its module record (registry/BuiltinModuleTable.cpp) gives the pins. A member registers with
// QUILLON_REGISTER_GUI_MODULE beside its code. GUI thread only.

#include <cstdint>
#include <vector>

#include "document/features/GuiFeatureTypes.h"
#include "document/modules/CUG.h"
#include "document/plugs/IPlug.h"
#include "registry/ClassFactories.h"

namespace quillon {

class GuiModule : public CUG {
 public:
  GuiModule() = default;
  explicit GuiModule(Module_Info* type) : CUG(type) {}
  // Controls leave what they follow before the plugs (and their decorators) go.
  ~GuiModule() override = default;

  void GetPinFeature(std::int32_t pinIndex, GuiPinBinding& binding) override;

 protected:
  void MapPin(std::int32_t pinIndex, generic_feature* value);
  void MapPin(std::int32_t pinIndex, generic_control* control);
  // The plugs from `position` on, in the module's order.
  std::vector<IPlug*> PlugsFrom(std::size_t position) const;
  // Feature changes a member does not handle: the title's handling of the base.
  void PassOn(generic_feature* feature) { CUG::OnFeatureChanged(feature); }

 private:
  struct MappedPin {
    std::int32_t index;
    GuiPinBinding binding;
  };
  std::vector<MappedPin> pins_;
};

// The value behind a GUI plug (its decorator's), as a typed variable; null when it has none or
// another type.
template <class T, class M>
variable_base<T, M>* PlugValue(IPlug* plug) {
  auto* feature = plug ? static_cast<generic_feature*>(plug->GetGuiVariable()) : nullptr;
  return dynamic_cast<variable_base<T, M>*>(feature);
}
template <class T, class M>
control_std<T, M>* PlugControl(IPlug* plug) {
  auto* control = plug ? static_cast<generic_control*>(plug->GetGuiControl()) : nullptr;
  return dynamic_cast<control_std<T, M>*>(control);
}

template <class Module>
CDocOb* MakeGuiModule(Module_Info& type) {
  return new Module(&type);
}

}  // namespace quillon

// The run-time class (base CUG, schema 1) and the document factory the module record names.
#define QUILLON_REGISTER_GUI_MODULE(Class) \
  QUILLON_IMPLEMENT_SERIAL(Class, CUG, 1)  \
  QUILLON_REGISTER_DOCUMENT_CLASS(#Class, &::quillon::MakeGuiModule<Class>)
