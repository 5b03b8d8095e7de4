/*
 * Connects a pin's plug to the GUI value or control that stands for it. The GUI getters,
 * OnConnectParameter and ConnectGuiLinks first run Bind, which needs the plug's owner and then
 * settles variable_ and control_ once; until an owner exists it does nothing and a later call
 * tries again. Connecting parameters pushes the default into an output's value, then hooks it to
 * automation, while ConnectGuiLinks makes an input's control follow the value at the other end of
 * the wire.
 */
#include "document/plugs/Plug_decorator_sdk2.h"

#include "document/features/GuiFeatureTypes.h"
#include "document/modules/CUG.h"
#include "document/patchlink/IPatchManager.h"
#include "engine/module/PinDatatype.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "document/plugs/IPlug.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Plug_decorator_sdk2, PlugDescriptionDecorator, 1)

namespace {
constexpr std::int32_t kParameterIdVersion = 111380;
}  // namespace

void Plug_decorator_sdk2::Serialize(platform::CArchive& ar) {
  PlugDescriptionDecorator::Serialize(ar);
  // Older files have no id here, so parameterId_ keeps its -1.
  if (LoadingFileVersion() >= kParameterIdVersion) ar >> parameterId_;
}

// With 7 from below and an own id of 3, an auto-duplicating plug reports 3 and any other 7; a
// negative id from below is returned as it is.
std::int32_t Plug_decorator_sdk2::GetParameterId(IPlug& plug) {
  const std::int32_t id = GetInner()->GetParameterId(plug);
  return id >= 0 && plug.AutoDuplicates() ? parameterId_ : id;
}

void Plug_decorator_sdk2::OnConnectParameter(IPlug& plug, bool flag) {
  Bind(plug);
  PlugDescriptionDecorator::OnConnectParameter(plug, flag);
  if (flag && plug.GetDirection() == kDirOut && plug.UsesDefaultValue() &&
      !plug.GetDefault().empty())
    SetGuiValueFromText(variable_, plug.GetDefault());
  if (plug.IsParameterPin() && !plug.IsSpare() && plug.GetDirection() == kDirOut) {
    CUG* owner = plug.GetOwner();
    if (IPatchManager* manager = owner ? owner->GetPatchManager() : nullptr)
      manager->ConnectPlugToAutomation(plug);
  }
  if (flag) ConnectGuiLinks(plug);
}

void Plug_decorator_sdk2::Bind(IPlug& plug) {
  CUG* owner = plug.GetOwner();
  // A plug read from an archive meets its owner only after the module's record.
  if (bound_ || !owner) return;
  // Set before the owner and the plug are queried, so a nested call returns at once instead of
  // making a second value.
  bound_ = true;
  GuiPinBinding binding;
  owner->GetPinFeature(plug.GetPinIndex(), binding);
  variable_ = binding.variable;
  control_ = binding.control;
  // What the owner names is borrowed; ownVariable_ and ownControl_ stay null in that case.
  if (variable_ || control_) return;
  if (plug.GetDirection() == kDirOut) {
    const std::int32_t datatype = plug.GetDatatype();
    // Asks the layer below, since this class's GetMetadata answers from the very value being made.
    const std::u16string metadata = datatype == kDtEnum   ? GetInner()->GetMetadata(plug)
                                    : datatype == kDtText ? plug.GetFileExtension()
                                                          : std::u16string();
    ownVariable_.reset(MakeGuiVariableWith(datatype, owner, plug.GetDefault(), metadata));
    variable_ = ownVariable_.get();
  } else {
    ownControl_.reset(MakeGuiControl(plug.GetDatatype(), owner));
    control_ = ownControl_.get();
  }
}

void* Plug_decorator_sdk2::GetGuiVariable(IPlug& plug) {
  Bind(plug);
  return variable_;
}

void* Plug_decorator_sdk2::GetGuiControl(IPlug& plug) {
  Bind(plug);
  return control_;
}

std::u16string Plug_decorator_sdk2::GetValueText(IPlug& plug) {
  std::u16string text;
  if (plug.GetDirection() == kDirOut &&
      GuiValueText(static_cast<generic_feature*>(GetGuiVariable(plug)), text))
    return text;
  return PlugDescriptionDecorator::GetValueText(plug);
}

std::u16string Plug_decorator_sdk2::GetMetadata(IPlug& plug) {
  using ListValue = variable_base<std::int16_t, MetaData_enum>;
  auto* list = plug.GetDirection() == kDirOut
                   ? dynamic_cast<ListValue*>(static_cast<generic_feature*>(GetGuiVariable(plug)))
                   : nullptr;
  // Taken for inputs and for values that hold no enum list.
  if (!list) return PlugDescriptionDecorator::GetMetadata(plug);
  CUG* owner = plug.GetOwner();
  const std::u16string& text = list->GetMetaData().GetEnumList();
  return owner ? owner->GetEnumListText(plug, text) : text;
}

void Plug_decorator_sdk2::OnLineAdded(IPlug& plug, ILine* line) {
  PlugDescriptionDecorator::OnLineAdded(plug, line);
  if (line && line->GetTo() == &plug) ConnectGuiLinks(plug);
}

void Plug_decorator_sdk2::ConnectGuiLinks(IPlug& plug) {
  Bind(plug);
  if (!control_ || plug.GetDirection() != kDirIn) return;
  IPlug* first = plug.GetFirstConnectedPlug();
  IPlug* source = first ? first->FindPlugInDirection(kDirOut) : nullptr;
  auto* value = source ? static_cast<generic_feature*>(source->GetGuiVariable()) : nullptr;
  // When the control already follows this value, joining again is skipped, so repeated calls
  // change nothing.
  if (!value || control_->GetFeature() == value) return;
  LeaveFollowed();
  control_->Attach(value);
}

void Plug_decorator_sdk2::SetDefault(IPlug& plug, const std::u16string& text) {
  PlugDescriptionDecorator::SetDefault(plug, text);
  // An unbound value is left alone, because Bind gives a value it makes here the plug's default
  // anyway.
  if (bound_ && variable_ && plug.GetDirection() == kDirOut) SetGuiValueFromText(variable_, text);
}

void Plug_decorator_sdk2::DetachGuiControl(IPlug& plug) {
  PlugDescriptionDecorator::DetachGuiControl(plug);
  if (control_) LeaveFollowed();
}

void Plug_decorator_sdk2::LeaveFollowed() {
  // Needs a non-null control_, which both callers check. The feature is fetched before Detach,
  // while the control still refers to it.
  if (generic_feature* followed = control_->GetFeature()) followed->RemoveObserver(control_);
  control_->Detach();
}

}  // namespace quillon
