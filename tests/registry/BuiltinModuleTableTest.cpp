/*
 * Checks the table of module types that RegisterBuiltinModules puts into a ModuleFactory, along
 * with the archive's class names. The fixture fills a fresh registry before each of its tests, and
 * the tests look types up by id and compare flags, texts, pins and the objects the types create
 * with literal expected values. One transcribed census serves both the fixture's registry and the
 * process-wide one. A recorder captures message boxes, so a test can assert that registration was
 * silent or that a refusal was reported. Flags and pin values are compared as raw bits, so a
 * renumbered flag fails here too.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "document/docob/CDocOb.h"
#include "panel/visual/CVisualOb.h"
#include "platform/archive/CObject.h"
#include "platform/text/TextCodec.h"
#include "registry/BuiltinModuleTable.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info3.h"
#include "tests/registry/ProbeModules.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {

// Every type after library load with its merged flags, transcribed from the module list.
std::map<std::u16string, std::int32_t> ExpectedCensus() {
  std::map<std::u16string, std::int32_t> expected;
  // Takes one merged flag value and the ids that share it. The emplace result is checked because a
  // map silently keeps the first entry for a repeated key; without the check, an id listed under
  // two flag values would hide the second one.
  auto add = [&](std::int32_t flags, std::initializer_list<const char16_t*> ids) {
    for (const char16_t* id : ids) EXPECT_TRUE(expected.emplace(id, flags).second) << "twice";
  };
  add(0x1100, {u"Voice Combiner",
               u"ADSR",
               u"Clipper",
               u"Comparator",
               u"X-Mix",
               u"Trigger to MIDI",
               u"QN Default Setter",
               u"Delay2",
               u"Delay",
               u"Denormal Detector",
               u"Denormal Cleaner",
               u"Feedback Delay",
               u"Feedback Delay - MIDI",
               u"1 Pole HP",
               u"1 Pole LP",
               u"All Pass",
               u"Moog Filter",
               u"SV Filter",
               u"Fixed Values",
               u"Rectifier",
               u"Binary Counter",
               u"Step Counter2",
               u"Step Counter",
               u"Decade Counter",
               u"AND Gate",
               u"OR Gate",
               u"XOR Gate",
               u"NAND Gate",
               u"NOR Gate",
               u"NOT Gate",
               u"Shift Register",
               u"Multiply",
               u"Divide",
               u"Subtract",
               u"Ceil",
               u"Floor",
               u"Controllers",
               u"MIDI Filter",
               u"Monostable",
               u"Level Adj",
               u"Ring Modulator",
               u"Oscillator",
               u"Phase Dist Osc",
               u"Pan",
               u"QN Patch Parameter Setter",
               u"QN Patch Parameter Watcher",
               u"Peak Follower",
               u"Quantiser",
               u"random",
               u"Sample and Hold",
               u"Switch (1->Many)",
               u"Switch (Many->1)",
               u"OS Command",
               u"1 KHz Tone",
               u"VCA",
               u"VoiceSplitter",
               u"Voltage To List",
               u"Line",
               u"8 Stage Env",
               u"Parametric EQ",
               u"MIDI In",
               u"MIDI Out",
               u"MIDI Recorder",
               u"Plugin",
               u"Wave Player",
               u"Wave Recorder"});
  add(0x1180, {u"List Entry", u"LED Indicator", u"Peak Meter", u"KeyBoard", u"MIDI Monitor",
               u"Scope", u"Slider", u"Text Entry", u"Volt Meter", u"WaveShaper", u"WaveShaper2",
               u"Step Sequencer", u"Multistage Env", u"Freq Analyser", u"Monitor",
               u"Soundfont Oscillator", u"Drum Sequencer"});
  add(0x1008,
      {u"Float Adder2", u"MIDI Automator Output", u"VoiceMonitor", u"VST Input", u"VST Output"});
  add(0x1108, {u"Switch_obs", u"Switch2_obs", u"Button", u"Audio In", u"Audio Out"});
  add(0x1106, {u"IO Mod"});
  add(0x1140, {u"MIDI Automator"});
  add(0x1160, {u"Drum Trigger", u"Midi to CV"});
  add(0x1188, {u"VST Plugin"});
  add(0x11E0, {u"Soundfont Player"});
  // The groups above this line all contain 0x1000 and hold 66 + 17 + 5 + 5 + 1 + 1 + 2 + 1 + 1 =
  // 99 ids, the same number RegistrationKindsHaveTheirCounts expects for the builtIn flag. The
  // groups from here on lack that bit and add the remaining 24.
  add(0x100, {u"FloatToVolts", u"VoltsToFloat2", u"VoltsToFloat"});
  add(0x21C0, {u"QN Patch Automator"});
  add(0x183, {u"Container"});
  // The same flag value as the group of three above. Splitting a value over several calls is fine,
  // since the map is keyed by id and duplicates are caught across calls.
  add(0x100,
      {u"Bools to List", u"Sdk2 Enum To IntText", u"Sdk2 IntText to Enum", u"List To Bools",
       u"Increment", u"Increment2", u"PatchMemListIn_B", u"System Command2", u"Text To Float"});
  add(0x180, {u"Image2", u"ImageJoystick", u"ImageTinted", u"Panel Group2", u"ListEntry3",
              u"QN Popup Menu", u"QN Que Monitor", u"TextEntry3"});
  add(0x2180, {u"QN FileDialog"});
  add(0x2100, {u"QN Structure Group"});
  return expected;
}

// The document class a type makes (the document layer registers them), and its module type.
std::string DocumentClassOf(Module_Info& type) {
  // The created object is owned here and destroyed on return; the class name outlives it because
  // it is copied into the returned string.
  std::unique_ptr<CDocOb> made(type.CreateDocumentObject());
  // A type that makes no document object yields an empty string, so a caller comparing with a
  // class name fails on the comparison instead of dereferencing null.
  if (!made) return {};
  EXPECT_EQ(made->GetModuleType(), &type);
  return made->GetRuntimeClass()->className;
}

// Supplies a registry holding just the built-in types. GoogleTest builds a new fixture object for
// each test, so a type added or refused in one test cannot affect the registry of the next.
class BuiltinModuleTable : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. It supplies a probe as the DSP factory for
  // Container, which the Container test relies on when it expects CreateDspObject to return an
  // object.
  static void SetUpTestSuite() { RegisterDspFactory(u"Container", &CreateDsp<TwoPinProbe>); }
  void SetUp() override { RegisterBuiltinModules(registry); }

  Module_Info& Type(const char16_t* id) {
    Module_Info* type = registry.FindInfo(id);
    EXPECT_NE(type, nullptr) << "missing type";
    return *type;
  }

  // Declared before the registry, so it is constructed first and destroyed last. It is therefore
  // already in place when SetUp registers the modules, and boxes->Count() includes anything raised
  // there.
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
};

// Comparing whole maps catches a missing id, an extra id and a wrong flag value alike. The size is
// asserted first so that a slip in the transcribed list shows up as such. The zero box count shows
// that registration itself reported nothing.
TEST_F(BuiltinModuleTable, CensusHasEveryIdWithItsMergedFlagsAndNothingElse) {
  const auto expected = ExpectedCensus();
  ASSERT_EQ(expected.size(), 123u);
  std::map<std::u16string, std::int32_t> actual;
  for (const auto& [id, type] : registry.Types()) actual.emplace(id, type->GetModuleFlags().Bits());
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(boxes->Count(), 0u);
}

// Ties the sizes of the source tables to the census: 99 modules, 4 DSP records, 10 GUI records, 9
// ids that only the GUI modules introduce and 1 XML type give 123. Adding a built-in module means
// updating the count here as well as the census.
TEST_F(BuiltinModuleTable, RegistrationKindsHaveTheirCounts) {
  EXPECT_EQ(BuiltinModules().size(), 99u);
  EXPECT_EQ(BuiltinDspModuleRecords().size(), 4u);
  EXPECT_EQ(BuiltinGuiModuleRecords().size(), 10u);
  EXPECT_EQ(BuiltinGuiModules().size(), 11u);
  std::size_t builtIn = 0, xml = 0;
  for (const auto& [id, type] : registry.Types()) {
    // The bool result is added as 0 or 1, which makes this a count of matching types.
    builtIn += type->GetModuleFlags().Has(ModuleFlag::builtIn);
    xml += dynamic_cast<Module_Info3_internal*>(type.get()) != nullptr;
  }
  EXPECT_EQ(builtIn, 99u);
  EXPECT_EQ(xml, 1u);
  // Two of the 11 GUI modules, Container and QN Patch Automator, belong to types that also have a
  // record, so they merge into an existing id instead of adding one: 11 - 2 = 9.
  std::size_t newGuiIds = 0;
  for (const BuiltinGuiModule& m : BuiltinGuiModules()) {
    const std::u16string id = platform::Utf8ToUtf16(m.id);
    newGuiIds += id != u"Container" && id != u"QN Patch Automator";
  }
  EXPECT_EQ(newGuiIds, 9u);
}

// Container is assembled from several sources, so each part is checked separately: texts, document
// class, visual, DSP object and pins. The DSP object comes from the probe factory registered in
// SetUpTestSuite.
TEST_F(BuiltinModuleTable, ContainerMergesItsRecordAndItsGuiModule) {
  Module_Info& container = Type(u"Container");
  EXPECT_EQ(container.GetNameText(), u"Container");
  EXPECT_EQ(container.NameStringId(), 403);
  EXPECT_EQ(DocumentClassOf(container), "CContainer");
  // The panel's group, registered by its class name (linked whole, as in the plug-in).
  const std::unique_ptr<CVisualOb> visual(container.CreateGuiVisual());
  EXPECT_NE(visual, nullptr);
  std::unique_ptr<ug_base> dsp(container.CreateDspObject());
  // Asserted, not just expected, because the next line dereferences the object. That line checks
  // that the instance points back to the very type that created it.
  ASSERT_NE(dsp, nullptr);
  EXPECT_EQ(dsp->ModuleInfo(), &container);
  // The record's pins, not the DSP class's.
  struct Pin {
    const char16_t* name;
    std::int32_t datatype;
    const char16_t* defaultText;
    std::uint32_t flags;
  };
  const Pin pins[] = {{u"Spare", kDtAudio, u"0", 0x8004D},  // audio input: 0x1 added
                      {u"Polyphony", kDtEnum, u"6", 0x40100},
                      {u"MIDI Automation", kDtBool, u"", 0x40100},
                      {u"Show Controls", kDtEnum, u"0", 0x40100}};
  // Stops the test on a wrong pin count, so the loop does not dereference pins that do not exist.
  ASSERT_EQ(container.Plugs().size(), 4u);
  for (std::int32_t i = 0; i < 4; ++i) {
    const InterfaceObject* pin = container.FindPlug(i);
    EXPECT_EQ(pin->NameRef(), pins[i].name);
    EXPECT_EQ(pin->GetDatatype(), pins[i].datatype) << i;
    EXPECT_EQ(pin->DefaultRef(), pins[i].defaultText) << i;
    EXPECT_EQ(pin->GetFlags().Bits(), pins[i].flags) << i;
    EXPECT_EQ(pin->GetDirection(), kDirIn);
  }
  EXPECT_EQ(container.FindPlug(1)->MetadataRef(), u"range 1,128");
}

// The flags of this type are 0x21C0 in the census; here its texts, document class and pins are
// checked. The name and the group behave differently when their string id has no text: the name is
// still Patch Automator, while the group comes out empty.
TEST_F(BuiltinModuleTable, PatchAutomatorMergesItsDspRecordAndItsGuiModule) {
  Module_Info& automator = Type(u"QN Patch Automator");
  EXPECT_EQ(automator.Category(), u"MIDI");
  EXPECT_EQ(automator.GetNameText(), u"Patch Automator");  // 415 has no text
  EXPECT_EQ(automator.GetGroupText(), u"");                // 292 has no text
  EXPECT_EQ(DocumentClassOf(automator), "CUG2");
  // Pin order matters, because FindPlug looks pins up by index and the loop compares them position
  // by position.
  const std::pair<const char16_t*, std::uint32_t> pins[] = {{u"Channel", 0x103},
                                                            {u"MIDI In", 0},
                                                            {u"MIDI Out", 0},
                                                            {u"Hidden Output", 0x100},
                                                            {u"Send All On Patch Change", 0x40000}};
  ASSERT_EQ(automator.Plugs().size(), 5u);
  for (std::int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(automator.FindPlug(i)->NameRef(), pins[i].first);
    EXPECT_EQ(automator.FindPlug(i)->GetFlags().Bits(), pins[i].second) << i;
  }
  EXPECT_EQ(automator.FindPlug(0)->MetadataRef(), u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
}

// Runs the same expectations over both ids, so a change to the pins of just one of them fails.
// FloatToVolts has its own layout with three pins.
TEST_F(BuiltinModuleTable, VoltsToFloatTypesShareOnePinTable) {
  for (const char16_t* id : {u"VoltsToFloat", u"VoltsToFloat2"}) {
    Module_Info& type = Type(id);
    ASSERT_EQ(type.Plugs().size(), 4u);
    EXPECT_EQ(type.FindPlug(0)->GetFlags().Bits(), 0x200u);  // linear audio input: no 0x1
    EXPECT_EQ(type.FindPlug(1)->DefaultRef(), u"4");
    EXPECT_EQ(type.FindPlug(2)->MetadataRef(), u"1 Hz=1,5 Hz=5,10 Hz=10,20 Hz=20,40 Hz=40");
    EXPECT_EQ(type.FindPlug(3)->GetDirection(), kDirOut);
  }
  EXPECT_EQ(Type(u"FloatToVolts").Plugs().size(), 3u);
}

// These pins are read through Plugs and FindPlug, unlike the Structure Group's pin, which sits in
// GuiPlugs. The two flag values checked, 0x110400 and 0x10040C, have 0x100400 in common and differ
// in 0x10000 and 0xC.
TEST_F(BuiltinModuleTable, GuiRecordPinsAreBuiltInGuiPins) {
  Module_Info& listIn = Type(u"PatchMemListIn_B");
  ASSERT_EQ(listIn.Plugs().size(), 3u);
  EXPECT_EQ(listIn.FindPlug(0)->GetFlags().Bits(), 0x110400u);
  EXPECT_EQ(listIn.FindPlug(0)->ParameterField(), 1);
  ASSERT_EQ(listIn.Parameters().size(), 1u);  // only the value field describes one
  EXPECT_EQ(listIn.FindParameter(0)->name, u"Value");
  EXPECT_EQ(Type(u"List To Bools").FindPlug(1)->GetFlags().Bits(), 0x10040Cu);
}

TEST_F(BuiltinModuleTable, TextsAndViewsOfSelectedTypes) {
  EXPECT_EQ(Type(u"Oscillator").GetNameText(), u"Oscillator");
  EXPECT_EQ(Type(u"Oscillator").GetGroupText(), u"Waveform");
  EXPECT_EQ(Type(u"VST Output").GetNameText(), u"VST Output");
  EXPECT_EQ(Type(u"ADSR").GetModuleFlags().Bits(), 0x1100);
  EXPECT_EQ(Type(u"FloatToVolts").GetModuleFlags().Bits(), 0x100);
  for (const char16_t* id : {u"Float Adder2", u"VST Input", u"VST Output"})
    EXPECT_FALSE(Type(id).GetModuleFlags().Has(ModuleFlag::onPanel | ModuleFlag::onStructure))
        << "shown";
  // Line carries the same 0x1100 flags as dozens of other types but has neither a DSP object nor
  // pins, so code walking the registry must cope with a null result from CreateDspObject.
  Module_Info& line = Type(u"Line");
  EXPECT_EQ(line.CreateDspObject(), nullptr);
  EXPECT_TRUE(line.Plugs().empty());
}

// The one type in the census that is a Module_Info3_internal. Its single pin is a GUI pin, so
// Plugs stays empty and HasDspPart is false. The pin's flags must equal PinFlag::gui exactly, with
// no further bits set.
TEST_F(BuiltinModuleTable, StructureGroupComesFromTheBuiltinXml) {
  Module_Info& group = Type(u"QN Structure Group");
  EXPECT_EQ(group.GetGraphicsApi(), kGraphicsWpfInternal);
  EXPECT_EQ(group.GetSdkVersion(), 2);
  EXPECT_EQ(group.Name(), u"Structure Group");
  EXPECT_EQ(group.Category(), u"Controls");
  EXPECT_EQ(group.HelpUrl(), u"StructureGroup.htm");
  EXPECT_TRUE(group.Plugs().empty());
  ASSERT_EQ(group.GuiPlugs().size(), 1u);
  const InterfaceObject* color = group.FindGuiPlug(0);
  EXPECT_EQ(color->NameRef(), u"Color");
  EXPECT_EQ(color->GetDatatype(), kDtText);
  EXPECT_EQ(color->GetDirection(), kDirIn);
  EXPECT_EQ(color->DefaultRef(), u"#40575CDB");
  EXPECT_EQ(color->GetFlags(), PinFlag::gui);
  EXPECT_TRUE(group.HasGuiPart());
  EXPECT_FALSE(group.HasDspPart());
}

// Offers a second type under an id that SetUp has already registered. The call must return false
// and raise exactly one box naming the id.
TEST_F(BuiltinModuleTable, RegisteringABuiltinIdAgainIsRefusedWithTheMessage) {
  EXPECT_FALSE(registry.RegisterModule(std::make_unique<Module_Info>(
      u"Float Adder2", 0, 0, nullptr, nullptr, ModuleFlag::onStructure)));
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Boxes()[0].text, u"RegisterModule Error. Module found twice. Float Adder2");
  // Still the census value, so the refused type neither replaced the registered one nor merged its
  // flags into it.
  EXPECT_EQ(Type(u"Float Adder2").GetModuleFlags().Bits(), 0x1008);
}

// Uses no fixture and registers nothing itself, so the process-wide registry must already hold the
// built-in types when the test runs. Only the expected ids are looked up, so further types in that
// registry do not fail the test.
TEST(BuiltinModuleTableProcess, ProcessRegistryHoldsTheBuiltinTypes) {
  ModuleFactory& registry = ModuleFactory::Instance();
  for (const auto& [id, flags] : ExpectedCensus()) {
    const Module_Info* type = registry.FindInfo(id);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetModuleFlags().Bits(), flags);
  }
  EXPECT_EQ(registry.FindInfo(u"QN Voice Mute"), nullptr);  // only ever from a module library
}

// Pins the count, both ends of the list, the uniqueness of the names and each schema number.
// CContainer must have 95 combined with the versionable bit, while every other class must have
// plain 1.
TEST(ArchiveClassNames, SixtyEightClassesOnlyTheStructureVersionable) {
  const auto classes = ArchiveClassNames();
  ASSERT_EQ(classes.size(), 68u);
  EXPECT_EQ(std::string(classes.front().name), "InterfaceObject");
  EXPECT_EQ(std::string(classes.back().name), "ui_text_to_float");
  std::set<std::string> names;
  for (const ArchiveClassName& c : classes) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    const bool structure = std::string(c.name) == "CContainer";
    EXPECT_EQ(c.schema, structure ? (platform::kVersionableSchema | 95) : 1u) << c.name;
  }
}

}  // namespace
}  // namespace quillon::test
