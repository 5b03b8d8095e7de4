#include "panel/build/ConnectGuiPins.h"

#include <cstdint>
#include <memory>
#include <string>

#include "document/features/GuiFeatureTypes.h"
#include "document/features/in_gui_converter.h"
#include "document/features/in_gui_splitter.h"
#include "document/iterators/it_plug_destinations.h"
#include "document/modules/CUG.h"
#include "engine/module/PinDatatype.h"
#include "document/patchlink/IPatchManager.h"
#include "panel/build/GuiPinMap.h"
#include "panel/controls/base/ControlParameter.h"
#include "panel/patchauto/PatchAutomationDecorator_ui.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/pins/IGuiPin.h"

namespace quillon {

namespace {

template <class T, class M, class P = T>
struct FeatureType {
  using value = T;
  using meta = M;
  using pin = P;
};

// The value type of a document feature of a datatype, (T, M) of its variables and controls, and
// the value type P of the GUI pins that follow it (an enum's pins are 32-bit).
template <class F>
bool WithFeatureType(std::int32_t datatype, F&& f) {
  switch (datatype) {
    case kDtEnum:
      f(FeatureType<std::int16_t, MetaData_enum, std::int32_t>{});
      return true;
    case kDtText:
      f(FeatureType<std::u16string, MetaData_filename>{});
      return true;
    case kDtBool:
      f(FeatureType<bool, MetaData_none>{});
      return true;
    case kDtFloat:
      f(FeatureType<float, MetaData_ranged<float>>{});
      return true;
    case kDtInt:
      f(FeatureType<std::int32_t, MetaData_none>{});
      return true;
    default:
      return false;
  }
}

// A control leaves what it follows (its default value or old source) before it follows anew.
void Unfollow(generic_control& control) {
  if (generic_feature* old = control.GetFeature()) old->RemoveObserver(&control);
}

// The control pin follows `variable` (a document value of `datatype`) through a new converter.
void FollowThroughConverter(generic_control& pin, generic_feature& variable,
                            std::int32_t datatype) {
  WithFeatureType(datatype, [&](auto type) {
    using T = typename decltype(type)::value;
    using M = typename decltype(type)::meta;
    using P = typename decltype(type)::pin;
    if (!dynamic_cast<variable_base<T, M>*>(&variable)) return;
    auto* converter = new in_gui_converter<T, M, P>();  // owned by its observers
    converter->Upstream().Attach(&variable);
    Unfollow(pin);
    if (!pin.Attach(converter)) converter->RemoveObserver(&pin);
  });
}

// The output pin feeds the control's splitter, made (and kept by `view`) on first use.
void FeedSplitter(generic_feature& output, generic_control& control, std::int32_t datatype,
                  GuiPinMap& view) {
  auto* splitter = dynamic_cast<in_gui_splitter_base*>(control.GetFeature());
  if (!splitter) {
    WithFeatureType(datatype, [&](auto type) {
      using T = typename decltype(type)::value;
      using M = typename decltype(type)::meta;
      using P = typename decltype(type)::pin;
      if (!dynamic_cast<control_std<T, M>*>(&control)) return;
      auto made = std::make_unique<in_gui_splitter<T, M, P>>();
      Unfollow(control);
      control.Attach(made.get());
      splitter = made.get();
      view.AdoptSplitter(std::move(made));
    });
  }
  if (splitter) splitter->AddTarget(&output);
}

void ConnectOutput(IPlug& plug, IGuiPin& pin, GuiPinMap& view) {
  auto* feature = dynamic_cast<generic_feature*>(&pin);
  if (!feature) return;
  it_plug_destinations it(&plug);
  for (it.First(); !it.IsDone(); it.Next()) {
    IPlug* reached = it.Current();
    CUG* owner = reached->GetOwner();
    if (!owner || view.Find(owner->GetHandle())) continue;
    if (auto* control = static_cast<generic_control*>(reached->GetGuiControl()))
      FeedSplitter(*feature, *control, reached->GetDatatype(), view);
  }
}

// A parameter plug whose module has no GUI value for it: the pin binds to the parameter's field
// through the patch automation above the pin's holder.
void BindToParameter(IPlug& reached, IGuiPin& pin, HasGuiPins& holder) {
  BindToField(dynamic_cast<CVisualOb*>(&holder),
              GuiFieldsOf(FindModuleParameter(*reached.GetOwner(), reached.GetParameterId())),
              reached.GetParameterField(), pin, reached.IsPolyphonic());
}

void ConnectInput(IPlug& plug, IGuiPin& pin, HasGuiPins& holder, GuiPinMap& view) {
  auto* control = dynamic_cast<generic_control*>(&pin);
  if (!control) return;
  it_plug_destinations it(&plug);
  for (it.First(); !it.IsDone(); it.Next()) {
    IPlug* reached = it.Current();
    CUG* owner = reached->GetOwner();
    if (!owner) continue;
    if (const GuiPinMap::Entry* placed = view.Find(owner->GetHandle())) {
      auto* source = dynamic_cast<generic_feature*>(placed->pins->FindPin(reached->GetPinIndex()));
      if (!source || source == dynamic_cast<generic_feature*>(&pin)) continue;
      Unfollow(*control);
      if (!control->Attach(source)) control->Detach();
    } else if (auto* variable = static_cast<generic_feature*>(reached->GetGuiVariable())) {
      FollowThroughConverter(*control, *variable, reached->GetDatatype());
    } else if (reached->IsParameterPin()) {
      BindToParameter(*reached, pin, holder);
    }
  }
}

}  // namespace

void ConnectGuiPins(const GuiPinMap& local, GuiPinMap& view) {
  for (const auto& [handle, entry] : local.Entries()) {
    for (IPlug* plug : entry.module->Plugs()) {
      if (!plug->IsGuiPin() || plug->IsIoPlug()) continue;
      IGuiPin* pin = entry.pins->FindPin(plug->GetPinIndex());
      if (!pin) continue;
      if (plug->GetDirection() == kDirOut && pin->GetDirection() == kGuiPinOut)
        ConnectOutput(*plug, *pin, view);
      else if (plug->GetDirection() == kDirIn && pin->GetDirection() == kGuiPinIn)
        ConnectInput(*plug, *pin, *entry.pins, view);
    }
  }
}

}  // namespace quillon
