// Pins of module XML: the attribute table, audio rate, groups, the checks and their reports.
#include <gtest/gtest.h>

#include <string>

#include "engine/module/HostControls.h"
#include "engine/module/PinDatatype.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info3.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {

class ModuleXmlPins : public testing::Test {
 protected:
  // The body becomes the content of one plugin with the id T. The result is dereferenced without a
  // check, so the body must be XML that parses. The reference stays good because the fixture's
  // registry owns the type.
  Module_Info& Read(const std::string& body) {
    registry.RegisterXml("<PluginList><Plugin id='T'>" + body + "</Plugin></PluginList>");
    return *registry.FindInfo(u"T");
  }

  // Declared before the registry, so it is recording before the registry is built and until after
  // that is destroyed.
  ScopedMessageBoxRecorder boxes;
  ModuleFactory registry;
};

TEST_F(ModuleXmlPins, FlagAttributes) {
  struct Case {
    const char* attribute;
    std::uint32_t flags;
  };
  // The last two cases show that the value must be exactly 'true'; 'TRUE' and '1' leave the flag
  // off, and neither is reported.
  const Case cases[] = {
      {"private='true'", 0x100},
      {"autoRename='true'", 0x4},
      {"isFilename='true'", 0x10},
      {"linearInput='true'", 0x200},
      {"ignorePatchChange='true'", 0x2},
      {"autoDuplicate='true'", 0x8},
      {"isMinimised='true'", 0x40000},
      {"isPolyphonic='true'", 0x400000},
      {"noAutomation='true'", 0x2000},
      {"autoConfigureParameter='true'", 0x2000000},
      {"private='TRUE'", 0},
      {"private='1'", 0},
  };
  for (const Case& c : cases) {
    // Each case needs its own registry: in a shared one the id T would already exist, and the
    // element would be merged into the type of the case before.
    ModuleFactory fresh;
    // The attribute is put on an Audio pin and on a GUI pin, to show that both lists read it
    // alike. Both pins can have the id 0 because ids are counted per list.
    fresh.RegisterXml(std::string("<PluginList><Plugin id='T'><Audio><Pin id='0' datatype='int' ") +
                      c.attribute + "/></Audio><GUI><Pin id='0' " + c.attribute +
                      "/></GUI></Plugin></PluginList>");
    Module_Info* type = fresh.FindInfo(u"T");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->FindPlug(0)->GetFlags().Bits(), c.flags) << c.attribute;
    // A GUI pin has the same bits plus the gui flag, which comes from the list it stands in.
    EXPECT_EQ(type->FindGuiPlug(0)->GetFlags(), PinFlags::FromBits(c.flags) | PinFlag::gui)
        << c.attribute;
  }
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ModuleXmlPins, DatatypeDirectionAndTexts) {
  Module_Info& type = Read(
      "<Audio>"
      "<Pin id='0' name='In' datatype='string' default='x' metadata='txt'/>"
      "<Pin id='1' name='Out' direction='out' datatype='double'/>"
      "<Pin id='2' direction='Out' datatype='midi'/>"
      "<Pin id='3'/>"
      "<Pin id='4' datatype='no such type'/>"
      "<Pin id='5' datatype='enum' parameterField='MenuItems' hostConnect='Bender'/>"
      "</Audio>");
  const InterfaceObject& in = *type.FindPlug(0);
  EXPECT_EQ(in.NameRef(), u"In");
  EXPECT_EQ(in.GetDatatype(), kDtText);
  EXPECT_EQ(in.GetDirection(), kDirIn);
  EXPECT_EQ(in.DefaultRef(), u"x");
  EXPECT_EQ(in.MetadataRef(), u"txt");
  // -1 stands for no parameter.
  EXPECT_EQ(in.ParameterId(), -1);
  EXPECT_EQ(in.GetPinIndex(), 0);
  EXPECT_EQ(type.FindPlug(1)->GetDirection(), kDirOut);
  EXPECT_EQ(type.FindPlug(1)->GetDatatype(), kDtDouble);
  EXPECT_EQ(type.FindPlug(2)->GetDirection(), kDirIn) << "direction matches case-sensitively";
  // A pin without a datatype is a float, the same result as for an unknown name.
  EXPECT_EQ(type.FindPlug(3)->GetDatatype(), kDtFloat);
  EXPECT_EQ(type.FindPlug(4)->GetDatatype(), kDtFloat)
      << "an unknown name keeps the lookup's float";
  const InterfaceObject& host = *type.FindPlug(5);
  // The attribute hostConnect sets both flags; the XML does not say private anywhere.
  EXPECT_EQ(host.GetFlags(), PinFlag::hostConnected | PinFlag::isPrivate);
  // MenuItems is field 3, and it is stored although the pin names no parameter.
  EXPECT_EQ(host.ParameterField(), 3);
  EXPECT_EQ(host.HostControlId(), LookupHostControl(u"Bender"));
  // The comparison before this would also hold if both lookups had failed with the same value, so
  // the id must be non-negative as well.
  EXPECT_GE(host.HostControlId(), 0);
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ModuleXmlPins, AudioRateScalesTheDefaultToVolts) {
  Module_Info& type = Read(
      "<Audio>"
      "<Pin id='0' datatype='float' rate='audio' default='0.5'/>"
      "<Pin id='1' rate='audio'/>"
      "<Pin id='2' datatype='int' rate='audio' default='0.25'/>"
      "</Audio>");
  EXPECT_EQ(type.FindPlug(0)->GetDatatype(), kDtAudio);
  // The default is multiplied by 10: 0.5 becomes "5", and below 0.25 becomes "2.5". A pin without
  // a default keeps an empty text rather than getting "0".
  EXPECT_EQ(type.FindPlug(0)->DefaultRef(), u"5");
  EXPECT_EQ(type.FindPlug(1)->GetDatatype(), kDtAudio);
  EXPECT_EQ(type.FindPlug(1)->DefaultRef(), u"");
  // The int pin is reported, yet it still becomes an audio pin and its default is still scaled.
  // The same goes for pin 1, which states no datatype.
  EXPECT_EQ(type.FindPlug(2)->GetDatatype(), kDtAudio);
  EXPECT_EQ(type.FindPlug(2)->DefaultRef(), u"2.5");
  // The "datatype" text itself must say "float".
  EXPECT_EQ(boxes->Texts(),
            (std::vector<std::u16string>{
                u"ERROR. module XML file (Quillon.exe): pin id 1 audio-rate not supported.",
                u"ERROR. module XML file (Quillon.exe): pin id 2 audio-rate not supported."}));
}

TEST_F(ModuleXmlPins, GroupsNestAndPinsOutsideAListAreNotRead) {
  Module_Info& type = Read(
      "<Pin id='9'/>"
      "<Audio><Group><Group><Pin id='1'/></Group><Other><Pin id='7'/></Other></Group><Pin "
      "id='0'/></Audio>");
  // The two pins are 1, which lies two groups deep, and 0. Pin 7 is under an element that is not a
  // group, and pin 9 stands outside both pin lists.
  EXPECT_EQ(type.Plugs().size(), 2u);
  EXPECT_NE(type.FindPlug(1), nullptr);
  EXPECT_EQ(type.FindPlug(7), nullptr);
  EXPECT_EQ(type.FindPlug(9), nullptr);
}

TEST_F(ModuleXmlPins, ADuplicateIdIsDroppedPerList) {
  Module_Info& type = Read(
      "<Audio><Pin id='2' name='First'/><Pin id='2' name='Second'/></Audio>"
      "<GUI><Pin id='2' name='Gui'/></GUI>");
  EXPECT_EQ(
      boxes->Texts(),
      (std::vector<std::u16string>{u"ERROR. module XML file (Quillon.exe): pin id 2 used twice."}));
  // The first pin of an id stays and the later one is dropped. The GUI pin with the same id is not
  // a duplicate, so one report is expected.
  EXPECT_EQ(type.FindPlug(2)->NameRef(), u"First");
  EXPECT_EQ(type.FindGuiPlug(2)->NameRef(), u"Gui");
}

TEST_F(ModuleXmlPins, ParameterPinsAndTheirChecks) {
  // Parameter 1 is the one parameter defined, so a pin naming any other id must be reported. The
  // pins then break one rule each, apart from the first pin of either list.
  Module_Info& type = Read(
      "<Parameters><Parameter id='1'/></Parameters>"
      "<Audio>"
      "<Pin id='0' parameterId='1'/>"
      "<Pin id='1' parameterId='3x'/>"
      "<Pin id='2' parameterId='1' parameterField='Grab'/>"
      "<Pin id='3' parameterId='1' autoDuplicate='true'/>"
      "</Audio>"
      "<GUI>"
      "<Pin id='0' parameterId='1' parameterField='RangeMaximum'/>"
      "<Pin id='1' parameterId='1' direction='out'/>"
      "</GUI>");
  const InterfaceObject& bound = *type.FindPlug(0);
  // Naming a parameter makes the pin private too, without the attribute being written.
  EXPECT_EQ(bound.GetFlags(), PinFlag::parameter | PinFlag::isPrivate);
  EXPECT_EQ(bound.ParameterId(), 1);
  EXPECT_EQ(bound.ParameterField(), 0);
  EXPECT_EQ(type.FindPlug(1)->ParameterId(), 3) << "the number stops at the first non-digit";
  EXPECT_EQ(type.FindPlug(1)->GetFlags(), PinFlag::parameter | PinFlag::isPrivate)
      << "an undefined parameter keeps the pin";
  // RangeMaximum is field 6. A GUI pin may name a field, whereas the Audio pin with one is
  // reported.
  EXPECT_EQ(type.FindGuiPlug(0)->ParameterField(), 6);
  // The whole list is compared, so a missing, extra or reordered report fails. Reports follow the
  // order of the pins, the Audio list before the GUI list.
  EXPECT_EQ(boxes->Texts(),
            (std::vector<std::u16string>{
                u"ERROR. module XML file (Quillon.exe): pin id 1 parameter: 3 not defined",
                u"ERROR. module XML file (Quillon.exe): pin id 2 parameterField not supported on "
                u"Audio (DSP) pins.",
                u"ERROR. module XML file (Quillon.exe): pin id 3  - can't have both "
                u"'autoDuplicate' and 'parameterId'",
                u"ERROR. module XML file (Quillon.exe): pin id 1 Can't have isParameter on output "
                u"Gui Pin",
            }));
  // A broken rule is reported but does not cost the pin: all four Audio pins and both GUI pins are
  // there.
  EXPECT_EQ(type.Plugs().size(), 4u);
  EXPECT_EQ(type.GuiPlugs().size(), 2u);
}

TEST_F(ModuleXmlPins, ForbiddenAttributesAndOutputDefaultsAreReportedAndIgnored) {
  Module_Info& type = Read(
      "<Audio>"
      "<Pin id='0' direction='out' default='1'/>"
      "<Pin id='1' isParameter='false' automation='CC'/>"
      "<Pin id='2' automation=''/>"
      "<Pin name='no id'/>"
      "</Audio>");
  // It is the presence of isParameter that is reported, since even 'false' causes a box. An empty
  // automation on pin 2 counts as absent and causes none.
  EXPECT_EQ(boxes->Texts(),
            (std::vector<std::u16string>{
                u"module data: default not supported on output pin",
                u"'isParameter' not allowed in pin XML",
                u"'automation' not allowed in pin XML",
                u"ERROR. module XML file (Quillon.exe): a pin without an id was ignored.",
            }));
  // The report does not remove the default; the output pin still holds it.
  EXPECT_EQ(type.FindPlug(0)->DefaultRef(), u"1");
  EXPECT_EQ(type.FindPlug(1)->GetFlags().Bits(), 0u);
  // Four pins were written, and the one without an id is left out.
  EXPECT_EQ(type.Plugs().size(), 3u);
}

}  // namespace
}  // namespace quillon::test
