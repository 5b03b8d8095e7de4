/*
 * Builds a project around one hosted plug-in module and writes the fields stored for it.
 * HostingProject returns options whose callbacks do the work: the addition adds the module with
 * the pins of VstPluginPins, gives it the writer from VstPluginFields for the record's version and
 * wires its plugs, and the header callback embeds the library. Each callback holds its own copy of
 * the setup, so the caller's may be gone when it runs.
 */
#include "tests/plugin/support/VstPluginRecord.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "engine/module/PinList.h"
#include "hosting/vstplugin/ug_vst_plugin.h"

namespace quillon::test {

using namespace projectwriter;

std::function<void(ArchiveObject&)> VstPluginFields(const VstPluginState& s, std::int32_t version) {
  return [s, version](ArchiveObject& o) {
    o.Wstring(s.fileName).Int32(s.uniqueId);
    o.Int32(s.chunk ? 1 : 0).Int32(s.parameterCount).Int32(s.programCount).Int32(s.currentProgram);
    // This length is the real size of the bytes, unlike the counts above, which are written as
    // given.
    if (s.chunk) o.Int32(static_cast<std::int32_t>(s.chunkBytes.size())).Bytes(s.chunkBytes);
    // What the state holds, whatever its counts say (a damaged record's counts may lie).
    for (std::size_t i = 0; i < s.names.size(); ++i) {
      o.Wstring(s.names[i]);
      // With a chunk only the names are written; without one, a name that has no entry in values
      // gets no floats.
      if (s.chunk || i >= s.values.size()) continue;
      for (const float value : s.values[i]) o.Float(value);
    }
    o.Int32(static_cast<std::int32_t>(s.controllerCodes.size()));
    for (const std::int32_t code : s.controllerCodes) o.Int32(code);
    if (version >= 111000) o.Rect(10, 20, 310, 220);
  };
}

std::vector<projectwriter::PinLayout> VstPluginPins() {
  ug_vst_plugin module;
  PinList listed;
  module.ListInterface(listed);
  std::vector<projectwriter::PinLayout> pins;
  for (const PinDescription& d : listed.Pins())
    pins.push_back(
        {d.NameRef(), d.GetDirection(), d.GetDatatype(), d.GetFlags().Bits(), d.DefaultRef()});
  return pins;
}

PlayThroughOptions HostingProject(const HostedPluginSetup& setup) {
  PlayThroughOptions options;
  options.title = u"Hosting";
  options.midiOut = setup.midiOut;
  options.addition = [setup](PlayThroughParts& p) {
    // The captured setup is const here, so the file name is set in a copy.
    VstPluginState state = setup.state;
    state.fileName = setup.fileName;
    auto& type = p.r.Type(u"VST Plugin", 0x1100, VstPluginPins());
    ModuleRecord& vst = p.r.Module(type, u"Hosted", p.handle++, "Ctl_VST_Plugin");
    vst.classFields = VstPluginFields(state, p.r.Version());
    p.r.AddChild(p.top, vst.record);
    // The stored pins' plugs, taken before further plugs move them.
    std::vector<PlugRecord*> ins = {vst.plugs[ug_vst_plugin::kSignalIn]};
    PlugRecord* out = vst.plugs[ug_vst_plugin::kSignalOut];
    PlugRecord* midiIn = vst.plugs[ug_vst_plugin::kMidiIn];
    PlugRecord* midiOut = vst.plugs[ug_vst_plugin::kMidiOut];
    PlugRecord* automation = vst.plugs[ug_vst_plugin::kMidiAutomation];
    PlugRecord* controlsOnPanel = vst.plugs[ug_vst_plugin::kControlsOnPanel];
    // The stored pins already give the first input, so inputs = 3 adds two plugs and wires three.
    for (std::int32_t k = 1; k < setup.inputs; ++k)
      ins.push_back(&p.r.AddPlug(vst, ug_vst_plugin::kSignalIn));
    // Outputs added here stay unwired; only the first one reaches "After".
    for (std::int32_t k = 1; k < setup.outputs; ++k) p.r.AddPlug(vst, ug_vst_plugin::kSignalOut);
    for (PlugRecord* in : ins) p.Wire(*p.thru.plugs[1], *in);
    p.Wire(*out, *p.after.plugs[0]);
    p.Wire(p.midiIn, *midiIn);
    if (setup.midiOut) p.Wire(*midiOut, *p.midiOut);
    if (setup.midiAutomation) p.Store(*automation, u"1");
    if (setup.controlsOnPanel) p.Store(*controlsOnPanel, u"1");
  };
  if (!setup.library.empty())
    options.header = [setup](ArchiveModel& model, ProjectHeader& header) {
      header.embeddedFiles = {&MakeEmbeddedFile(model, setup.fileName, setup.library)};
    };
  return options;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quillon::test
