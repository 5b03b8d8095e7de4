/*
 * Module types built by the program itself are checked here: what a type learns from its pins,
 * what its constructors set, where its texts come from, and what the registration calls of
 * ModuleFactory add. A type given a creation function for its DSP side scans the pins of a probe
 * module, while the factory calls take pins from a callback or a static table. Each path ends in
 * the same Module_Info, so the tests compare flags, pins, parameters and factories there. The
 * registration calls also work on a record that already exists and must keep what it held.
 */
#include <gtest/gtest.h>

#include "document/docob/CDocOb.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "registry/StringTable.h"
#include "tests/registry/ProbeModules.h"

namespace quillon::test {
namespace {

constexpr PinFlags kGuiParameter = PinFlag::gui | PinFlag::parameter;

// Pins that exercise every rule of the pin scan.
class ScanProbe : public ProbeModule {
 public:
  // The order of the calls gives the pins their indexes, 0 for Audio up to 4 for Short, and the
  // checks below rely on it.
  void ListInterface(PinList& list) override {
    Add(list, u"Audio", kDirIn, kDtAudio);
    Add(list, u"Gui In", kDirIn, kDtFloat, kGuiParameter, 3);    // GUI input: no parameter
    Add(list, u"Gui Out", kDirOut, kDtFloat, kGuiParameter, 4);  // GUI output: parameter 4
    Add(list, u"Mode", kDirIn, kDtEnum,
        PinFlag::parameter | PinFlag::isPrivate | PinFlag::ignorePatchChange | PinFlag::polyphonic,
        -1, 0,
        u"A,B");  // bound to parameter 0
    Add(list, u"Short", kDirIn, kDtText, PinFlag::invertedParameter, 5,
        1);  // field 1: no parameter
  }
};

TEST(ModuleInfoScanPins, NumbersPinsClearsBindingsAndDescribesValueParameters) {
  // The type makes a probe to list its pins, and the count of living probes is back at 0
  // afterwards, so none is kept.
  Module_Info type(u"Scan", 0, 0, nullptr, &CreateDsp<ScanProbe>, ModuleFlags::FromBits(0x100));
  EXPECT_EQ(gProbesAlive, 0);
  ASSERT_EQ(type.Plugs().size(), 5u);
  for (std::int32_t i = 0; i < 5; ++i) {
    const InterfaceObject* pin = type.PinAt(static_cast<std::size_t>(i));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->GetPinIndex(), i);
    // The probe is gone by now, so a binding left in a pin would outlive the module it was made
    // for.
    EXPECT_EQ(pin->GetBinding(), nullptr) << i;
  }
  EXPECT_EQ(type.PinAt(5), nullptr);
  // The scan adds builtInGui to pins with the gui flag; the Audio pin below stays without it.
  EXPECT_EQ(type.FindPlug(1)->GetFlags(), kGuiParameter | PinFlag::builtInGui);
  // Mode was listed with the parameter id -1, which the scan turns into 0.
  EXPECT_EQ(type.FindPlug(3)->ParameterId(), 0);
  EXPECT_FALSE(type.FindPlug(0)->GetFlags().Has(PinFlag::builtInGui));

  // Two of the five pins describe a parameter: Gui Out (4) and Mode (0). Audio is no parameter
  // pin, Gui In is a GUI input, and Short names field 1, not the value.
  ASSERT_EQ(type.Parameters().size(), 2u);
  EXPECT_EQ(type.FindParameter(3), nullptr);
  EXPECT_EQ(type.FindParameter(5), nullptr);
  const ParameterDescription* mode = type.FindParameter(0);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->name, u"Mode");
  // Private pin bit 0x100 is not a parameter flag; 0x2 and 0x400000 are.
  EXPECT_EQ(mode->flags.Bits(), 0x1400002);
  EXPECT_EQ(mode->datatype, kDtEnum);
  EXPECT_EQ(mode->defaultText, u"1");
  EXPECT_EQ(mode->metadata, u"A,B");
  EXPECT_EQ(mode->automation, -1);
  const ParameterDescription* gui = type.FindParameter(4);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(gui->flags, ParameterFlag::persistent);
  EXPECT_EQ(gui->metadata, u"");  // metadata only for enums
  // Positions follow the parameter id, not the listing: Gui Out was listed before Mode, yet Mode
  // comes first because 0 is less than 4.
  EXPECT_EQ(type.ParameterAt(0), mode);
  EXPECT_EQ(type.ParameterAt(1), gui);
  EXPECT_EQ(type.ParameterAt(2), nullptr);
}

class SharedParameterProbe : public ProbeModule {
 public:
  void ListInterface(PinList& list) override {
    Add(list, u"First", kDirIn, kDtFloat, PinFlag::parameter, 2);
    Add(list, u"Last", kDirIn, kDtInt, PinFlag::parameter, 2);
  }
};

TEST(ModuleInfoScanPins, PinsNamingOneParameterShareItAndTheLastWins) {
  Module_Info type(u"Shared", 0, 0, nullptr, &CreateDsp<SharedParameterProbe>,
                   ModuleFlags::FromBits(0));
  // The second pin overwrites the description made by the first, so parameter 2 changes from a
  // float called First to an int called Last.
  ASSERT_EQ(type.Parameters().size(), 1u);
  EXPECT_EQ(type.FindParameter(2)->name, u"Last");
  EXPECT_EQ(type.FindParameter(2)->datatype, kDtInt);
}

TEST(ModuleInfo, ConstructorsSetFlagsAndRegistration) {
  // The constructor without arguments makes the empty type that an archive fills: available, but
  // not registered and without a document factory.
  const Module_Info archived;
  EXPECT_TRUE(archived.IsAvailable());
  EXPECT_FALSE(archived.IsRegistered());
  EXPECT_EQ(archived.GetDocumentFactory(), nullptr);
  Module_Info builtin(u"B", 1, 2, nullptr, nullptr, ModuleFlags::FromBits(0x180));
  // The constructor adds the built-in bit: 0x180 + 0x1000 = 0x1180.
  EXPECT_EQ(builtin.GetModuleFlags().Bits(), 0x1180);
  EXPECT_TRUE(builtin.IsRegistered());
  // A null document factory is replaced by the plain one, so creating a document works for a type
  // that names none.
  EXPECT_EQ(builtin.GetDocumentFactory(), &NewPlainCug);
  EXPECT_FALSE(builtin.HasNoPanelFrame());
  builtin.AddFlags(ModuleFlag::noPanelFrame);
  EXPECT_TRUE(builtin.HasNoPanelFrame());
  // The caller owns the created document.
  const std::unique_ptr<CDocOb> document(builtin.CreateDocumentObject());
  ASSERT_NE(document, nullptr);
  EXPECT_STREQ(document->GetRuntimeClass()->className, "CUG");
  // With no GUI factory there is nothing to create, and the answer is null.
  EXPECT_EQ(builtin.CreateGuiVisual(), nullptr);
}

// String ids with texts: 32819 "Oscillator", 32820 "Waveform"; 415 and 292 have none.
TEST(ModuleInfo, NameAndGroupTextsFallBackByTheirOwnRules) {
  struct Case {
    std::int32_t nameId, groupId;
    const char16_t* expectedName;
    const char16_t* expectedGroup;
  };
  // The two texts differ when an id is set but has no text: the name then falls back to the stored
  // name, while the group stays empty. An id of 0 counts as no id, so both stored texts are used.
  const Case cases[] = {
      {32819, 32820, u"Oscillator", u"Waveform"},
      {415, 292, u"stored name", u""},  // a group id without text answers empty
      {0, 0, u"stored name", u"stored category"},
  };
  for (const Case& c : cases) {
    Module_Info type(u"T", c.nameId, c.groupId, nullptr, nullptr, ModuleFlags::FromBits(0));
    // Stored texts are set in each case, so the answer shows which source was used.
    type.SetName(u"stored name");
    type.SetCategory(u"stored category");
    EXPECT_EQ(type.GetNameText(), c.expectedName) << c.nameId;
    EXPECT_EQ(type.GetGroupText(), c.expectedGroup) << c.groupId;
  }
  EXPECT_EQ(LoadResourceText(494), u"VST Input");
  EXPECT_EQ(LoadResourceText(1), u"");
}

// The caller asks for index 0, 1, 2 and so on until the answer is false, which ends the list. On
// false the record passed in is left as it was.
bool TwoGuiPins(std::int32_t index, StaticPinRecord& pin) {
  static const StaticPinRecord kPins[] = {
      {u"Image", kDirIn, kDtText, u"x.png", nullptr, {}, nullptr},
      {u"Hint", kDirOut, kDtText, nullptr, nullptr, {}, nullptr}};
  if (index >= 2) return false;
  pin = kPins[index];
  return true;
}

// This function and the next create nothing; the tests compare their addresses to see which
// factory a type holds.
CVisualOb* NoVisual(Module_Info&) { return nullptr; }
CDocOb* OwnDocument(Module_Info&) { return nullptr; }

TEST(ModuleFactoryGuiModule, MenuTextSplitsAtTheFirstSlash) {
  struct Case {
    const char* id;
    const char16_t* menu;
    const char16_t* category;
    const char16_t* name;
  };
  // Just the first slash splits, so "A/B/C" gives category "A" and name "B/C". Without a slash the
  // whole text is the name and the earlier category remains.
  const Case cases[] = {{"Image2", u"Sub-Controls/Image2", u"Sub-Controls", u"Image2"},
                        {"Container", u"Container", u"kept", u"Container"},
                        {"ABC", u"A/B/C", u"A", u"B/C"}};
  for (const Case& c : cases) {
    ModuleFactory registry;
    // The record is created beforehand with a category, since otherwise a kept category could not
    // be told from an empty one.
    registry.FindOrCreateInfo(platform::Utf8ToUtf16(c.id))->SetCategory(u"kept");
    EXPECT_TRUE(registry.RegisterGuiModule(
        {c.id, c.menu, ModuleFlag::onStructure | ModuleFlag::onPanel}, &TwoGuiPins, &NoVisual));
    const Module_Info* type = registry.FindInfo(platform::Utf8ToUtf16(c.id));
    EXPECT_EQ(type->Category(), c.category) << c.id;
    EXPECT_EQ(type->Name(), c.name) << c.id;
  }
}

TEST(ModuleFactoryGuiModule, AddsItsGuiSideToAnExistingRecord) {
  ModuleFactory registry;
  // Plain names no document factory and so starts with the default one; Own brings its own. The
  // same GUI registration must treat the two differently.
  registry.RegisterModule(
      std::make_unique<Module_Info>(u"Plain", 0, 0, nullptr, nullptr, ModuleFlag::onStructure));
  auto own =
      std::make_unique<Module_Info>(u"Own", 0, 0, &OwnDocument, nullptr, ModuleFlag::onStructure);
  registry.RegisterModule(std::move(own));
  for (const char* id : {"Plain", "Own"})
    registry.RegisterGuiModule({id, u"G/N", ModuleFlag::noPanelFrame | ModuleFlag::onPanel},
                               &TwoGuiPins, &NoVisual);

  const Module_Info* plain = registry.FindInfo(u"Plain");
  // Flags are joined, not replaced: 0x2000 no panel frame, 0x1000 built-in, 0x100 structure view
  // and 0x80 panel view.
  EXPECT_EQ(plain->GetModuleFlags().Bits(), 0x3180);
  EXPECT_EQ(plain->GetDocumentFactory(), &NewCug2);  // the plain CUG factory gives way
  EXPECT_EQ(plain->GetGuiFactory(), &NoVisual);
  EXPECT_TRUE(plain->HasGuiPart());
  ASSERT_EQ(plain->GuiPlugs().size(), 2u);
  // The static record has no flags at all; the gui flag comes from registering the pin as a GUI
  // pin.
  EXPECT_EQ(plain->FindGuiPlug(0)->GetFlags(), PinFlag::gui);
  EXPECT_EQ(plain->FindGuiPlug(0)->DefaultRef(), u"x.png");
  EXPECT_EQ(plain->FindGuiPlug(1)->GetDirection(), kDirOut);
  EXPECT_EQ(registry.FindInfo(u"Own")->GetDocumentFactory(), &OwnDocument);
}

// Both record tests use this table. The first two pins give no parameter id and therefore both
// refer to parameter 0, which makes the rules for describing it visible.
constexpr StaticPinRecord kRecordPins[] = {
    {u"Gui Value", kDirOut, kDtEnum, nullptr, nullptr, PinFlag::gui | PinFlag::parameter, nullptr},
    {u"Gui Name", kDirOut, kDtText, nullptr, nullptr, PinFlag::gui | PinFlag::parameter,
     u"{FT_SHORT_NAME}"},
    {u"Plain", kDirIn, kDtFloat, u"5", nullptr, {}, nullptr},
};

TEST(ModuleFactoryRecords, GuiRecordMarksGuiPinsAndDescribesValueFieldParameters) {
  ModuleFactory registry;
  // The members are filled by position. The closing 3 is the number of pins and must match the
  // table, because a bare pointer carries no length.
  const GuiModuleRecord record{
      0,
      "Rec",
      7,
      8,
      &OwnDocument,
      nullptr,
      ModuleFlag::onStructure | ModuleFlag::carried2 | ModuleFlag::carried1,
      kRecordPins,
      3};
  EXPECT_TRUE(registry.RegisterGuiModuleRecord(record));
  const Module_Info* type = registry.FindInfo(u"Rec");
  // 0x100 is the structure view and 0x3 the two carried bits. This call does not add the built-in
  // bit 0x1000.
  EXPECT_EQ(type->GetModuleFlags().Bits(), 0x103);
  EXPECT_EQ(type->NameStringId(), 7);
  EXPECT_EQ(type->GroupStringId(), 8);
  EXPECT_EQ(type->GetDocumentFactory(), &OwnDocument);
  EXPECT_TRUE(type->HasDspPart());
  EXPECT_EQ(type->FindPlug(0)->GetFlags(), PinFlag::gui | PinFlag::parameter | PinFlag::builtInGui);
  EXPECT_FALSE(type->FindPlug(2)->GetFlags().Has(PinFlag::builtInGui));
  ASSERT_EQ(type->Parameters().size(), 1u);  // the short-name field describes none
  EXPECT_EQ(type->FindParameter(0)->name, u"Gui Value");
}

TEST(ModuleFactoryRecords, DspRecordAddsStructureViewAndDescribesEveryParameterPin) {
  ModuleFactory registry;
  // The ids are set before the registration, so it can be seen whether the record overwrites them.
  registry.FindOrCreateInfo(u"Rec")->SetStringIds(1, 2);
  const DspModuleRecord record{"Rec", -1, 9, nullptr, ModuleFlag::ownDspContainer, kRecordPins, 3};
  EXPECT_TRUE(registry.RegisterDspModuleRecord(record));
  const Module_Info* type = registry.FindInfo(u"Rec");
  // The record asks for 0x40 alone; the structure view 0x100 is added by the call.
  EXPECT_EQ(type->GetModuleFlags().Bits(), 0x140);
  EXPECT_EQ(type->NameStringId(), 1);  // a negative name id takes neither id
  EXPECT_EQ(type->GroupStringId(), 2);
  EXPECT_EQ(type->GetDocumentFactory(), &NewPlainCug);
  // The same pin gets builtInGui from a GUI record, but not from a DSP record.
  EXPECT_FALSE(type->FindPlug(0)->GetFlags().Has(PinFlag::builtInGui));
  ASSERT_EQ(type->Parameters().size(), 1u);
  EXPECT_EQ(type->FindParameter(0)->name, u"Gui Name");  // regardless of field: the last wins
}

}  // namespace
}  // namespace quillon::test
