#include "tools/demo/DemoProject.h"

#include <stdexcept>
#include <string>

#include "registry/IPlug.h"
#include "registry/ModuleFactory.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::demo {

namespace {

using projectwriter::ModuleRecord;
using projectwriter::PinLayout;
using projectwriter::PlugRecord;
using projectwriter::SynthParts;

ModuleRecord& Control(SynthParts& p, const std::u16string& id, const std::u16string& title,
                      const platform::RECT& at, const char* className) {
  ModuleRecord& m = p.r.Module(RegisteredType(p.r, id, 0x1180), title, p.handle++, className);
  m.classFields = [at](projectwriter::ArchiveObject& o) {
    o.Rect(at.left, at.top, at.right, at.bottom);
  };
  p.r.AddChild(p.top, m.record);
  return m;
}

void Store(SynthParts& p, PlugRecord& plug, const std::u16string& value) {
  p.r.Decorate(plug, "Plug_decorator_default").Wstring(value);
}

constexpr std::int32_t kIn = 0, kOut = 1;
constexpr std::int32_t kFilterResonance = 2, kNotesMidiIn = 0;

void AddPanel(SynthParts& p) {
  // A slider's value starts at 0 until it is moved: the knob sets the filter's resonance, which
  // leaves the voice as it is at 0.
  ModuleRecord& resonance = Control(p, u"Slider", u"Resonance", kKnobRect, "Ctl_Slider");
  Store(p, RegisteredPin(resonance, u"Appearance", kIn), u"3");  // knob
  p.r.AddChild(p.top, p.r.Wire(RegisteredPin(resonance, u"Signal Out", kOut),
                               *p.filter->plugs[kFilterResonance], p.handle++));
  ModuleRecord& keys = Control(p, u"KeyBoard", u"Keyboard", kKeysRect, "Ctl_Keyboard2");
  p.r.AddChild(p.top, p.r.Wire(RegisteredPin(keys, u"MIDI Out", kOut),
                               *p.notes->plugs[kNotesMidiIn], p.handle++));
}

}  // namespace

projectwriter::TypeRecord& RegisteredType(projectwriter::DocumentRecords& r,
                                          const std::u16string& id, std::int32_t flags) {
  std::vector<PinLayout> pins;
  if (const Module_Info* type = ModuleFactory::Instance().FindInfo(id))
    for (const auto& [index, pin] : type->Plugs())
      pins.push_back({pin->NameRef(), pin->GetDirection(), pin->GetDatatype(),
                      pin->GetFlags().Bits(), pin->DefaultRef()});
  return r.Type(id, flags, pins);
}

PlugRecord& RegisteredPin(const ModuleRecord& m, const std::u16string& name,
                          std::int32_t direction) {
  const Module_Info* type = ModuleFactory::Instance().FindInfo(m.type->id);
  std::size_t at = 0;
  for (const auto& [index, pin] : type->Plugs()) {
    if (pin->NameRef() == name && pin->GetDirection() == direction) return *m.plugs.at(at);
    ++at;
  }
  throw std::runtime_error("a built-in module lacks a pin the demo wires");
}

std::vector<std::uint8_t> WriteDemoProject() {
  projectwriter::SynthProjectOptions options;
  options.midi = true;
  options.title = u"Quillon Demo";
  options.uniqueId = u"QnDm";
  options.instrument = true;
  options.filter = true;
  options.editorWidth = kEditorWidth;
  options.editorHeight = kEditorHeight;
  options.addition = AddPanel;
  return projectwriter::WriteSynthProject(options);
}

}  // namespace quillon::demo
