#include "document/plugs/Plug_decorator_sdk2.h"

#include "document/modules/CUG.h"
#include "document/patchlink/IPatchManager.h"
#include "engine/module/PinDatatype.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/IPlug.h"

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
  if (!plug.IsParameterPin() || plug.IsSpare() || plug.GetDirection() != kDirOut) return;
  CUG* owner = plug.GetOwner();
  if (IPatchManager* manager = owner ? owner->GetPatchManager() : nullptr)
    manager->ConnectPlugToAutomation(plug);
}

}  // namespace quillon
