/*
 * Finds the name of a hosted plug-in's audio input or output by asking the plug-in. GetName works
 * out the pin's index from the plug's place among the owner's plugs, sends a properties request
 * through the host and returns the label left in the record.
 */
#include "hosting/vstplugin/Plug_decorator_vst.h"

#include <array>
#include <cstring>

#include "engine/module/PinDatatype.h"
#include "hosting/vstplugin/Ctl_VST_Plugin.h"
#include "platform/text/TextCodec.h"
#include "platform/vst2/Opcodes.h"
#include "platform/vst2/Records.h"
#include "registry/IPlug.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Plug_decorator_vst, PlugDescriptionDecorator, 1)

std::u16string Plug_decorator_vst::GetName(IPlug& plug) {
  const bool input = plug.GetDirection() == kDirIn;
  const char* fallback = input ? "Input" : "Output";
  auto* owner = dynamic_cast<Ctl_VST_Plugin*>(plug.GetOwner());
  if (!owner || !owner->Host().IsLoaded()) return platform::Utf8ToUtf16(fallback);
  // Position among the module's audio plugs of this direction.
  std::int32_t index = 0;
  // For the second audio input, one matching plug is counted before the loop stops, which gives
  // index 1.
  for (IPlug* p : owner->Plugs()) {
    if (p == &plug) break;
    if (p->GetDatatype() == kDtAudio && p->GetDirection() == plug.GetDirection()) ++index;
  }
  vst2::VstPinProperties properties{};
  // Filled in before the call, so a plug-in that leaves the record untouched still yields the
  // fallback.
  std::strcpy(properties.label, fallback);
  owner->Host().Dispatch(input ? vst2::effGetInputProperties : vst2::effGetOutputProperties, index,
                         0, &properties);
  properties.label[sizeof(properties.label) - 1] = 0;
  return platform::Utf8ToUtf16(properties.label);
}

}  // namespace quillon
