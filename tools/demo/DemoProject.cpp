/*
 * Builds the demo project's bytes from the general synth writer plus a panel. WriteDemoProject
 * sets the options and passes AddPanel as the addition, which puts the sliders and the keyboard
 * beside the voice's modules and wires them to its inputs. RegisteredType copies a type's pins in
 * the registry's order and RegisteredPin counts through the same order, so the two must keep
 * agreeing. The modules and wires added here draw their handles from the one counter in
 * SynthParts.
 */
#include "tools/demo/DemoProject.h"

#include <stdexcept>
#include <string>

#include "registry/IPlug.h"
#include "registry/ModuleFactory.h"
#include "tools/projectwriter/ControlParameters.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::demo {

namespace {

using projectwriter::ModuleRecord;
using projectwriter::PinLayout;
using projectwriter::PlugRecord;
using projectwriter::SynthParts;

// Adds a module under the top container and returns its record, so that the caller can still store
// pin values and wire it.
ModuleRecord& Control(SynthParts& p, const std::u16string& id, const std::u16string& title,
                      const platform::RECT& at, const char* className) {
  ModuleRecord& m = p.r.Module(RegisteredType(p.r, id, 0x1180), title, p.handle++, className);
  // The rectangle is captured by copy, so the callback does not need the caller's one to outlive
  // it.
  m.classFields = [at](projectwriter::ArchiveObject& o) {
    o.Rect(at.left, at.top, at.right, at.bottom);
  };
  p.r.AddChild(p.top, m.record);
  return m;
}

// The value is kept as text in a decorator on the plug, so even a choice by number goes in as its
// digit, such as "3" for a knob.
void Store(SynthParts& p, PlugRecord& plug, const std::u16string& value) {
  p.r.Decorate(plug, "Plug_decorator_default").Wstring(value);
}

constexpr std::int32_t kIn = 0, kOut = 1;
// Positions in the plug lists of the voice's own modules, used directly as indexes by AddPanel.
// The pins of the controls added here are looked up by name instead.
constexpr std::int32_t kFilterPitch = 1, kFilterResonance = 2, kAdsrLevel = 5, kNotesMidiIn = 0;
// Appearances of a "Slider".
constexpr const char16_t* kVerticalSlider = u"1";
constexpr const char16_t* kKnob = u"3";

// A "Slider" on the panel driving `input`, at `volts` in every program.
projectwriter::StoredControl AddSlider(SynthParts& p, const std::u16string& title,
                                       const platform::RECT& at, const char16_t* look,
                                       PlugRecord& input, float volts) {
  ModuleRecord& slider = Control(p, u"Slider", title, at, "Ctl_Slider");
  Store(p, RegisteredPin(slider, u"Appearance", kIn), look);
  p.r.AddChild(p.top, p.r.Wire(RegisteredPin(slider, u"Signal Out", kOut), input, p.handle++));
  // One entry for each of 128 programs, all alike.
  return {&slider, std::vector<float>(128, volts)};
}

void AddPanel(SynthParts& p) {
  // The sliders' values are the project's patch memory: heard as stored, editor open or not. The
  // volume leaves headroom: at 8 V a chord of eight notes peaked at 1.5, past full scale; at 6 V
  // it stays near 0.75.
  const std::vector<projectwriter::StoredControl> values{
      AddSlider(p, u"Cutoff", kCutoffRect, kKnob, *p.filter->plugs[kFilterPitch], 7.0f),
      AddSlider(p, u"Resonance", kResonanceRect, kKnob, *p.filter->plugs[kFilterResonance], 3.0f),
      AddSlider(p, u"Volume", kVolumeRect, kVerticalSlider, *p.adsr.plugs[kAdsrLevel], 6.0f)};
  // Needs the finished slider list, so it follows the AddSlider calls. The braces above evaluate
  // those calls from left to right, which keeps the order of the handles fixed.
  p.top.patchManager = &projectwriter::ControlParameters(p.r.Model(), values, p.handle);
  // The keyboard has no stored value, so it is not among the values above; it only needs its wire
  // to the note input.
  ModuleRecord& keys = Control(p, u"KeyBoard", u"Keyboard", kKeysRect, "Ctl_Keyboard2");
  p.r.AddChild(p.top, p.r.Wire(RegisteredPin(keys, u"MIDI Out", kOut),
                               *p.notes->plugs[kNotesMidiIn], p.handle++));
}

}  // namespace

projectwriter::TypeRecord& RegisteredType(projectwriter::DocumentRecords& r,
                                          const std::u16string& id, std::int32_t flags) {
  std::vector<PinLayout> pins;
  // For an id the registry does not know, the record is made with an empty pin list.
  if (const Module_Info* type = ModuleFactory::Instance().FindInfo(id))
    for (const auto& [index, pin] : type->Plugs())
      pins.push_back({pin->NameRef(), pin->GetDirection(), pin->GetDatatype(),
                      pin->GetFlags().Bits(), pin->DefaultRef()});
  return r.Type(id, flags, pins);
}

// Relies on the module's type being registered and on its plugs standing in the order of the
// registry's pins: a match on the third pin listed gives plugs[2]. Name and direction must both
// match, and at() throws if the module has fewer plugs than that.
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
  // AddPanel wires two knobs to the filter's plugs, so this has to stay on as long as AddPanel is
  // the addition.
  options.filter = true;
  options.editorWidth = kEditorWidth;
  options.editorHeight = kEditorHeight;
  options.addition = AddPanel;
  return projectwriter::WriteSynthProject(options);
}

}  // namespace quillon::demo
