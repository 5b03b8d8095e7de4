#include "tests/plugin/support/VstPluginRecord.h"

#include <memory>

#include "engine/module/PinList.h"
#include "hosting/vstplugin/ug_vst_plugin.h"

namespace quillon::test {

using projectwriter::ArchiveObject;

std::function<void(ArchiveObject&)> VstPluginFields(const VstPluginState& s, std::int32_t version) {
  return [s, version](ArchiveObject& o) {
    o.Wstring(s.fileName).Int32(s.uniqueId);
    o.Int32(s.chunk ? 1 : 0).Int32(s.parameterCount).Int32(s.programCount).Int32(s.currentProgram);
    if (s.chunk) o.Int32(static_cast<std::int32_t>(s.chunkBytes.size())).Bytes(s.chunkBytes);
    // What the state holds, whatever its counts say (a damaged record's counts may lie).
    for (std::size_t i = 0; i < s.names.size(); ++i) {
      o.Wstring(s.names[i]);
      if (s.chunk || i >= s.values.size()) continue;
      for (const float value : s.values[i]) o.Float(value);
    }
    o.Int32(static_cast<std::int32_t>(s.controllerCodes.size()));
    for (const std::int32_t code : s.controllerCodes) o.Int32(code);
    if (version >= 111000) o.Rect(10, 20, 310, 220);
  };
}

std::vector<projectwriter::PinSpec> VstPluginPins() {
  ug_vst_plugin module;
  PinList listed;
  module.ListInterface(listed);
  std::vector<projectwriter::PinSpec> pins;
  for (const PinDescription& d : listed.Pins())
    pins.push_back(
        {d.NameRef(), d.GetDirection(), d.GetDatatype(), d.GetFlags().Bits(), d.DefaultRef()});
  return pins;
}

}  // namespace quillon::test
