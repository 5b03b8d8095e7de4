// Module types from module XML through the registry: Plugin attributes, graphics interfaces,
// parameters, how a list meets types already registered, and texts that do not parse.
#include <gtest/gtest.h>

#include <string>

#include "engine/module/PinDatatype.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info3.h"
#include "registry/Module_Info3Library.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {

std::string List(const std::string& plugins) { return "<PluginList>" + plugins + "</PluginList>"; }

class ModuleXml : public testing::Test {
 protected:
  // The result is null if no type T was registered or if it is not one made from module XML, so
  // callers assert it before use.
  Module_Info3_base* Read(const std::string& plugins) {
    registry.RegisterXml(List(plugins));
    return dynamic_cast<Module_Info3_base*>(registry.FindInfo(u"T"));
  }

  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
};

TEST_F(ModuleXml, PluginAttributesSetNamesModuleFlagsAndDspFlags) {
  struct Case {
    const char* attributes;
    std::int32_t moduleFlags;
    std::uint32_t sdkFlags;
  };
  // Every type: structure view 0x100 and (no graphics interface) no panel frame 0x2000.
  const Case cases[] = {
      {"", 0x2100, 0},
      {"polyphonicSource='true'", 0x2160, 0x24},
      {"polyphonicAggregator='true'", 0x2100, 0x40},
      {"polyphonic='true'", 0x2100, 0x4},
      {"cloned='true'", 0x2100, 0x100000},
      {"voiceMonitorIgnore='true'", 0x2100, 0x2},
      {"polyphonic='True' cloned='yes' polyphonicSource='false'", 0x2100, 0},
      {"polyphonic='true' voiceMonitorIgnore='true'", 0x2100, 0x6},
  };
  // The source attribute is the one that changes both sets: 0x2100 + 0x60 = 0x2160 in the module
  // flags, and 0x24 in the SDK flags, which includes the polyphonic bit 0x4. The others touch the
  // SDK flags alone, and their bits add up, as in 0x4 + 0x2 = 0x6. Values such as 'True' or 'yes'
  // set nothing.
  for (const Case& c : cases) {
    ModuleFactory fresh;
    fresh.RegisterXml(List(std::string("<Plugin id='T' ") + c.attributes + "/>"));
    // The cast is itself a check: a plugin that names no library file must become an internal
    // type.
    auto* type = dynamic_cast<Module_Info3_internal*>(fresh.FindInfo(u"T"));
    ASSERT_NE(type, nullptr) << c.attributes;
    EXPECT_EQ(type->GetModuleFlags().Bits(), c.moduleFlags) << c.attributes;
    EXPECT_EQ(type->SdkFlags(), c.sdkFlags) << c.attributes;
  }
  // The recorder is not tied to the fixture's registry, so it also catches boxes raised by the
  // registries made in the loop.
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ModuleXml, NamesFallBackToTheIdAndABlankIdHasItsMarker) {
  registry.RegisterXml(
      List("<Plugin id='Gain' category='Math' helpUrl='g.htm'/><Plugin name='Nameless'/>"));
  Module_Info* gain = registry.FindInfo(u"Gain");
  ASSERT_NE(gain, nullptr);
  // No name was given, so the id serves as the name.
  EXPECT_EQ(gain->Name(), u"Gain");
  EXPECT_EQ(gain->Category(), u"Math");
  EXPECT_EQ(gain->HelpUrl(), u"g.htm");
  EXPECT_FALSE(gain->IsExternal());
  EXPECT_EQ(gain->GetSdkVersion(), 2);
  // A plugin without an id is still registered, under a fixed marker id, and keeps the name it was
  // given.
  Module_Info* blank = registry.FindInfo(kBlankModuleId);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->Name(), u"Nameless");
  EXPECT_EQ(dynamic_cast<Module_Info3_base*>(blank)->GetInfoText(),
            u"SDK3 (internal). ID: <!!!BLANK-ID!!!>");
}

TEST_F(ModuleXml, GraphicsApiTable) {
  struct Case {
    const char* attribute;
    std::int32_t code;
    bool noFrame;
    bool box;
  };
  // Code 0 does not tell the cases apart. A missing, empty or 'none' value gives 0 without a panel
  // frame, while the unknown 'hwnd' also gives 0 but keeps the frame and raises a box. The names
  // are matched case-sensitively, as 'HWND' beside 'hwnd' shows.
  const Case cases[] = {
      {"", 0, true, false},
      {"graphicsApi=''", 0, true, false},
      {"graphicsApi='none'", 0, true, false},
      {"graphicsApi='HWND'", 1, false, false},
      {"graphicsApi='composited'", 2, false, false},
      {"graphicsApi='WPF-internal'", 4, true, false},
      {"graphicsApi='VSTGUI'", 5, false, false},
      {"graphicsApi='hwnd'", 0, false, true},
  };
  for (const Case& c : cases) {
    // The recorder lives through all the cases, so it is emptied before each to make the count
    // belong to one registration.
    boxes->Clear();
    ModuleFactory fresh;
    fresh.RegisterXml(List(std::string("<Plugin id='T' ") + c.attribute + "/>"));
    Module_Info* type = fresh.FindInfo(u"T");
    ASSERT_NE(type, nullptr) << c.attribute;
    EXPECT_EQ(type->GetGraphicsApi(), c.code) << c.attribute;
    EXPECT_EQ(type->HasNoPanelFrame(), c.noFrame) << c.attribute;
    // An assertion rather than an expectation, because the first box is read below and must exist.
    ASSERT_EQ(boxes->Count(), c.box ? 1u : 0u) << c.attribute;
    if (c.box) {
      EXPECT_EQ(boxes->Boxes()[0].text,
                u"module XML - 'graphicsApi' invalid. Legal: {none, composited, HWND, "
                u"WPF-internal}\nQuillon.exe");
      // The mask picks out the icon, so the buttons and other style bits of the box do not matter
      // here.
      EXPECT_EQ(boxes->Boxes()[0].type & platform::MB_ICONMASK, platform::MB_ICONERROR);
    }
  }
}

TEST_F(ModuleXml, GuiListShowsOnThePanelUnlessItSaysOtherwise) {
  struct Case {
    const char* gui;
    ModuleFlags views;
  };
  // Without a GUI list a type is shown on the structure alone; the list adds the panel. Each view
  // is switched off by exactly 'false', so 'False' and '0' leave both on.
  const Case cases[] = {
      {"", ModuleFlag::onStructure},
      {"<GUI/>", ModuleFlag::onStructure | ModuleFlag::onPanel},
      {"<GUI DisplayOnPanel='false'/>", ModuleFlag::onStructure},
      {"<GUI DisplayOnStructure='false'/>", ModuleFlag::onPanel},
      {"<GUI DisplayOnPanel='False' DisplayOnStructure='0'/>",
       ModuleFlag::onStructure | ModuleFlag::onPanel},
  };
  for (const Case& c : cases) {
    ModuleFactory fresh;
    fresh.RegisterXml(List(std::string("<Plugin id='T'>") + c.gui + "</Plugin>"));
    Module_Info* type = fresh.FindInfo(u"T");
    ASSERT_NE(type, nullptr);
    // The mask drops other flags, such as no panel frame, which these types also carry.
    EXPECT_EQ(type->GetModuleFlags() & (ModuleFlag::onPanel | ModuleFlag::onStructure), c.views)
        << c.gui;
    // The first character of an empty text is 0, so this expects a GUI part wherever the case has
    // a GUI element. Even an empty list or one hidden from both views would count, as it is the
    // element that matters.
    EXPECT_EQ(type->HasGuiPart(), *c.gui != 0) << c.gui;
    EXPECT_FALSE(type->HasDspPart());
  }
}

TEST_F(ModuleXml, ParameterAttributes) {
  Module_Info3_base* type = Read(
      "<Plugin id='T'><Parameters>"
      "<Parameter id='1' name='Gain' datatype='int' default='3' metadata='range 0,9' "
      "automation='CC'/>"
      "<Parameter id='2' datatype='nonsense' automation='Cc' persistant='False'/>"
      "<Parameter id='3' private='true' ignorePatchChange='true' isFilename='true' "
      "isPolyphonic='true' "
      "isPolyphonicGate='true' persistant='false' automation='Voice/Pitch'/>"
      "<Parameter/>"
      "</Parameters></Plugin>");
  ASSERT_NE(type, nullptr);
  // All four are kept, including the one without an id, which is found below under 0.
  ASSERT_EQ(type->Parameters().size(), 4u);
  const ParameterDescription& gain = *type->FindParameter(1);
  EXPECT_EQ(gain.name, u"Gain");
  EXPECT_EQ(gain.datatype, kDtInt);
  EXPECT_EQ(gain.defaultText, u"3");
  EXPECT_EQ(gain.metadata, u"range 0,9");
  EXPECT_EQ(gain.automation, 0x2000000);  // CC is controller type 2, in the top byte
  // Nothing in the element asks for persistence; it is on unless the attribute turns it off.
  EXPECT_EQ(gain.flags, ParameterFlag::persistent);
  // 'Cc' is not accepted where 'CC' is, so automation names are case-sensitive. An unknown
  // datatype name gives 0 here, unlike on a pin, where it gives float.
  const ParameterDescription& odd = *type->FindParameter(2);
  EXPECT_EQ(odd.datatype, 0) << "a datatype name outside the table leaves 0";
  EXPECT_EQ(odd.automation, -16777216) << "no such automation name: -1 in the top byte";
  EXPECT_EQ(odd.flags, ParameterFlag::persistent) << "only 'false' clears persistence";
  const ParameterDescription& flagged = *type->FindParameter(3);
  // In order, these are the bits for private, ignorePatchChange, isFilename, isPolyphonic and
  // isPolyphonicGate. A private parameter is 0x20000, not the 0x100 of a private pin. The
  // persistence bit is missing because the attribute, spelled persistant in the XML, says 'false'.
  EXPECT_EQ(flagged.flags.Bits(), 0x20000 | 0x2 | 0x10 | 0x400000 | 0x800000);
  EXPECT_EQ(flagged.automation, 19 << 24);
  const ParameterDescription& bare = *type->FindParameter(0);
  EXPECT_EQ(bare.datatype, kDtFloat);
  // Leaving automation out gives the same value as an unknown name: -1 moved up by 24 bits is
  // -16777216.
  EXPECT_EQ(bare.automation, -16777216);
  // Unknown names and a missing id are accepted silently.
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ModuleXml, ParameterReportsKeepOrDropTheParameter) {
  Module_Info3_base* type = Read(
      "<Plugin id='T' name='Mixer'><Parameters>"
      "<Parameter id='4' name='First' isPolyphonic='true'/>"
      "<Parameter id='4' name='Second'/>"
      "</Parameters></Plugin>");
  ASSERT_NE(type, nullptr);
  // The two reports have different results. A polyphonic parameter without ignorePatchChange is
  // reported but kept, while the second use of id 4 is reported and dropped, so the parameter
  // called First is what remains.
  EXPECT_EQ(boxes->Texts(),
            (std::vector<std::u16string>{u"err. 'Mixer' module XML file: pin id 4 - Polyphonic "
                                         u"parameters need ignorePatchChange=true",
                                         u"err. module XML file: parameter id 4 used twice."}));
  ASSERT_EQ(type->Parameters().size(), 1u);
  EXPECT_EQ(type->FindParameter(4)->name, u"First");
}

TEST_F(ModuleXml, ALaterElementOfTheSameIdMergesAndRefusesASecondPinList) {
  Module_Info3_base* type = Read(
      "<Plugin id='T' name='One'><Audio><Pin id='0' name='A'/></Audio></Plugin>"
      "<Plugin id='T' name='Two' graphicsApi='HWND'><Parameters><Parameter id='5'/></Parameters>"
      "<Audio><Pin id='1' name='B'/></Audio><GUI><Pin id='0' name='G'/></GUI></Plugin>");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(boxes->Texts(),
            (std::vector<std::u16string>{u"Module FOUND TWICE!, only one loaded\n\nQuillon.exe"}));
  // The attributes of the later element replace the earlier ones, and its parameters are added to
  // the type.
  EXPECT_EQ(type->Name(), u"Two");
  EXPECT_EQ(type->GetGraphicsApi(), kGraphicsHwnd);
  EXPECT_NE(type->FindParameter(5), nullptr);
  // The type already has an Audio list, so the second one is refused as a whole and pin 1 is not
  // added. Its GUI list is the first of that kind and is read, which is why just one box appears.
  EXPECT_EQ(type->Plugs().size(), 1u);
  EXPECT_EQ(type->FindPlug(1), nullptr) << "the second Audio list is skipped";
  EXPECT_EQ(type->GuiPlugs().size(), 1u);
  EXPECT_TRUE(type->HasDspPart());
  EXPECT_TRUE(type->HasGuiPart());
}

TEST_F(ModuleXml, ATypeOfAnotherKindEndsTheList) {
  // This is a plain Module_Info, not a type that can read module XML, so an element with its id
  // cannot be merged into it.
  registry.RegisterModule(
      std::make_unique<Module_Info>(u"Oscillator", 0, 0, nullptr, nullptr, ModuleFlags()));
  registry.RegisterXml(
      List("<Plugin id='Before'/><Plugin id='Oscillator' name='X'/><Plugin id='After'/>"));
  EXPECT_NE(registry.FindInfo(u"Before"), nullptr);
  // The plain type is left as it was, with its empty name instead of X. What was registered before
  // it stays, and the elements after it are not read.
  EXPECT_EQ(registry.FindInfo(u"Oscillator")->Name(), u"");
  EXPECT_EQ(registry.FindInfo(u"After"), nullptr);
}

TEST_F(ModuleXml, ARegisteredInternalTypeReadsTheElementAgain) {
  // The two lists come in separate calls here, so the second call meets a type that is already
  // registered.
  registry.RegisterXml(List("<Plugin id='T'><Audio><Pin id='0'/></Audio></Plugin>"));
  registry.RegisterXml(List("<Plugin id='T' name='Again'><GUI><Pin id='0'/></GUI></Plugin>"));
  Module_Info* type = registry.FindInfo(u"T");
  EXPECT_EQ(type->Name(), u"Again");
  // The Audio pin of the first call is still there beside the new GUI pin: the type is extended,
  // not rebuilt.
  EXPECT_EQ(type->Plugs().size(), 1u);
  EXPECT_EQ(type->GuiPlugs().size(), 1u);
}

TEST_F(ModuleXml, ALibraryFileNameMakesALibraryType) {
  registry.RegisterXml(List("<Plugin id='Ext Gain' imbeddedFilename='gain.qnm' category='FX'/>"));
  // A library file name selects Module_Info3 in place of the internal type. The XML spells the
  // attribute imbeddedFilename.
  auto* type = dynamic_cast<Module_Info3*>(registry.FindInfo(u"Ext Gain"));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->LibraryFileName(), u"gain.qnm");
  // The library stands where reports on internal types name Quillon.exe.
  EXPECT_EQ(type->GetHostExeName(), u"gain.qnm");
  EXPECT_EQ(type->Category(), u"FX");
  EXPECT_TRUE(type->IsExternal());
  // Registering the type does not load its library.
  EXPECT_FALSE(type->IsModuleLoaded());
  EXPECT_FALSE(type->GetModuleFlags().Has(ModuleFlag::builtIn));
}

TEST_F(ModuleXml, TextsThatDoNotParseRegisterNothing) {
  // Plugin A is complete in both texts and still must not be registered, since the whole text has
  // to parse before any type is made from it.
  std::string deep = "<PluginList><Plugin id='A'/>";
  // Forty elements are opened and none is closed; the depth limit of 32 is passed before the
  // missing end could be noticed.
  for (int i = 0; i < 40; ++i) deep += "<G>";
  // The parser's own words stand between the prefix and the (empty) document name.
  const std::string texts[] = {"<PluginList><Plugin id='A'/><Plugin id='B'", deep};
  for (const std::string& text : texts) {
    boxes->Clear();
    ModuleFactory fresh;
    fresh.RegisterXml(text);
    EXPECT_TRUE(fresh.Types().empty()) << text;
    ASSERT_EQ(boxes->Count(), 1u);
    const std::u16string message = boxes->Boxes()[0].text;
    EXPECT_TRUE(message.starts_with(u"Module XML Error: [Quillon.exe]")) << text;
    EXPECT_TRUE(message.ends_with(u".")) << text;
  }
  // The recorder still holds the box of the last pass through the loop, so the deep text has to
  // stay last in the array.
  EXPECT_EQ(boxes->Boxes()[0].text,
            u"Module XML Error: [Quillon.exe]elements nest deeper than 32 levels.");
}

TEST_F(ModuleXml, NewSdkFactoriesGoToTheInternalTypeOfTheirId) {
  // A lambda without captures converts to a plain function pointer. It returns null, and
  // registration succeeds all the same, so the result of the factory is not needed at that point.
  const Sdk3KindFactory none = []() -> qnsdk::IMpUnknown* { return nullptr; };
  // The first call for an unknown id also creates the type. Kinds are held separately: a second
  // factory of kind 0 is refused with -1, while kind 1 still has room.
  EXPECT_EQ(registry.RegisterSdkFactory(0, u"Sdk", none), 0);
  EXPECT_EQ(registry.RegisterSdkFactory(0, u"Sdk", none), -1) << "one factory per kind";
  EXPECT_EQ(registry.RegisterSdkFactory(1, u"Sdk", none), 0);
  EXPECT_EQ(registry.RegisterSdkDspFactory(
                u"Sdk", [](qnsdk::IMpUnknown*) -> qnsdk::IMpUnknown* { return nullptr; }),
            0);
  Module_Info* type = registry.FindInfo(u"Sdk");
  ASSERT_NE(dynamic_cast<Module_Info3_internal*>(type), nullptr);
  // The DSP factory is what counts as a DSP part; no GUI factory was registered, and kinds 0 and 1
  // do not stand in for one.
  EXPECT_TRUE(type->HasDspPart());
  EXPECT_FALSE(type->HasGuiPart());
  registry.RegisterModule(std::make_unique<Module_Info>(u"Plain"));
  // Plain is taken by a type that is not internal and so has no place for SDK factories; the call
  // returns -1 instead of replacing it.
  EXPECT_EQ(registry.RegisterSdkFactory(0, u"Plain", none), -1);
  EXPECT_EQ(registry.RegisterSdkGuiFactory(u"Plain", nullptr), -1);
}

}  // namespace
}  // namespace quillon::test
