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
  if (LoadingFileVersion() >= kParameterIdVersion) ar >> parameterId_;
}

std::int32_t Plug_decorator_sdk2::GetParameterId(IPlug& plug) {
  const std::int32_t id = GetInner()->GetParameterId(plug);
  return id >= 0 && plug.AutoDuplicates() ? parameterId_ : id;
}

void Plug_decorator_sdk2::OnConnectParameter(IPlug& plug, bool flag) {
  PlugDescriptionDecorator::OnConnectParameter(plug, flag);
  if (flag) TakeGuiLinkAndDefault(plug);
  if (!plug.IsParameterPin() || plug.IsSpare() || plug.GetDirection() != kDirOut) return;
  CUG* owner = plug.GetOwner();
  if (IPatchManager* manager = owner ? owner->GetPatchManager() : nullptr)
    manager->ConnectPlugToAutomation(plug);
}

void Plug_decorator_sdk2::TakeGuiLinkAndDefault(IPlug& plug) {
  ConnectGuiLinks(plug);
  if (plug.GetDirection() == kDirOut && plug.UsesDefaultValue() && !plug.GetDefault().empty())
    SetGuiValueFromText(static_cast<generic_feature*>(GetGuiVariable(plug)), plug.GetDefault());
}

void Plug_decorator_sdk2::Bind(IPlug& plug) {
  CUG* owner = plug.GetOwner();
  // A plug read from an archive meets its owner only after the module's record.
  if (bound_ || !owner) return;
  bound_ = true;
  GuiPinBinding binding;
  owner->GetPinFeature(plug.GetPinIndex(), binding);
  variable_ = binding.variable;
  control_ = binding.control;
  if (variable_ || control_) return;
  if (plug.GetDirection() == kDirOut) {
    ownVariable_.reset(MakeGuiVariable(plug.GetDatatype(), owner));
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
  if (!value || control_->GetFeature() == value) return;
  LeaveFollowed();
  control_->Attach(value);
}

void Plug_decorator_sdk2::SetDefault(IPlug& plug, const std::u16string& text) {
  PlugDescriptionDecorator::SetDefault(plug, text);
  if (bound_ && variable_ && plug.GetDirection() == kDirOut) SetGuiValueFromText(variable_, text);
}

void Plug_decorator_sdk2::DetachGuiControl(IPlug& plug) {
  PlugDescriptionDecorator::DetachGuiControl(plug);
  if (control_) LeaveFollowed();
}

void Plug_decorator_sdk2::LeaveFollowed() {
  if (generic_feature* followed = control_->GetFeature()) followed->RemoveObserver(control_);
  control_->Detach();
}

}  // namespace quillon
