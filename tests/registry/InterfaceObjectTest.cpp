/*
 * Checks the rules of a pin description: flags and host control settled at construction, answers
 * that depend on the plug's wiring, edits that turn into decorators, and the conversion to a DSP
 * pin. Descriptions are built from a PinDescription, a static record or the XML argument list,
 * because these forms do not treat a name alike. FakePlug supplies the plug state, and
 * RecordingServices stands in for the document services where decorators or the spare-plug option
 * matter. A description has to outlive the plug made from it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/module/PinDatatype.h"
#include "engine/module/UPlug.h"
#include "registry/InterfaceObject.h"
#include "registry/PlugDocumentServices.h"
#include "tests/registry/FakePlug.h"

namespace quillon::test {
namespace {

// A pin as a module class lists it, kept by the registry.
InterfaceObject Listed(std::u16string name, std::int32_t direction, std::int32_t datatype,
                       std::u16string defaultText, PinFlags flags, void* value = nullptr,
                       float** samples = nullptr, std::u16string metadata = u"") {
  // The flags must be complete before the InterfaceObject is built, because its construction
  // already derives the audio input mark and the host control from them.
  PinDescription pin(std::move(name), direction, datatype, value, samples);
  pin.SetDefaultText(std::move(defaultText));
  pin.SetMetadata(std::move(metadata));
  pin.AddFlags(flags);
  return InterfaceObject(pin);
}

InterfaceObject BuiltIn(std::int32_t direction, std::int32_t datatype, PinFlags flags,
                        std::u16string name = u"Pin", std::u16string metadata = u"") {
  return Listed(std::move(name), direction, datatype, u"0", flags, nullptr, nullptr,
                std::move(metadata));
}

TEST(InterfaceObject, AudioInputsGetTheMarkUnlessLinearOrMarked) {
  struct Case {
    std::int32_t direction, datatype;
    std::uint32_t flags, expected;
  };
  // 0x200 keeps the mark off, an existing 0x1 stays as it is, and 0x80 is kept beside the added
  // bit: 0x80 | 0x1 = 0x81. Audio outputs and float inputs are left alone.
  const Case cases[] = {
      {kDirIn, kDtAudio, 0, 0x1}, {kDirIn, kDtAudio, 0x200, 0x200}, {kDirIn, kDtAudio, 0x1, 0x1},
      {kDirOut, kDtAudio, 0, 0},  {kDirIn, kDtFloat, 0, 0},         {kDirIn, kDtAudio, 0x80, 0x81},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuiltIn(c.direction, c.datatype, PinFlags::FromBits(c.flags)).GetFlags().Bits(),
              c.expected);
    // The static record form must apply the same rule, so the same cases run through both
    // constructors.
    const StaticPinRecord record{
        u"Pin", c.direction, c.datatype, nullptr, nullptr, PinFlags::FromBits(c.flags), nullptr};
    EXPECT_EQ(InterfaceObject(0, record).GetFlags().Bits(), c.expected);
  }
}

TEST(InterfaceObject, HostControlComesFromTheNameOnlyInTheBuiltInAndXmlForms) {
  // The plug keeps a pointer to the description passed in, which is why the descriptions below are
  // named locals and not temporaries.
  auto plugOf = [](InterfaceObject& d) { return FakePlug(d); };
  InterfaceObject builtIn = BuiltIn(kDirIn, kDtInt, PinFlag::hostConnected, u"Polyphony");
  FakePlug p1 = plugOf(builtIn);
  EXPECT_EQ(p1.GetHostControlId(), 21);
  // Without the flag the name is just a name, and the id stays at -1.
  InterfaceObject notConnected = BuiltIn(kDirIn, kDtInt, {}, u"Polyphony");
  FakePlug p2 = plugOf(notConnected);
  EXPECT_EQ(p2.GetHostControlId(), -1);
  // The same name and flag in a static record give -1, so this form does not look the name up. Its
  // first argument becomes the pin index.
  InterfaceObject fromRecord(
      3, {u"Polyphony", kDirIn, kDtInt, u"", u"", PinFlag::hostConnected, nullptr});
  FakePlug p3 = plugOf(fromRecord);
  EXPECT_EQ(p3.GetHostControlId(), -1);
  EXPECT_EQ(p3.GetPinIndex(), 3);
  InterfaceObject fromXml(2, PinFlags::FromBits(0x100), kDirIn, kDtFloat, u"Bend", u"", u"",
                          u"Bender");
  FakePlug p4 = plugOf(fromXml);
  EXPECT_EQ(p4.GetHostControlId(), 15);
  // The last argument is the host control name, and it is matched by case: Bender gives 15 above,
  // bender gives -1. The pin's own name, Bend, plays no part.
  InterfaceObject unknown(2, PinFlags::FromBits(0x100), kDirIn, kDtFloat, u"Bend", u"", u"",
                          u"bender");
  FakePlug p5 = plugOf(unknown);
  EXPECT_EQ(p5.GetHostControlId(), -1);
}

TEST(InterfaceObject, RecordMarkerSelectsTheParameterField) {
  // Markers are compared exactly, so the lower-case one ends up at 0 just like a missing one.
  const std::pair<const char16_t*, std::int32_t> table[] = {
      {u"{FT_SHORT_NAME}", 1}, {u"{FT_ENUM_LIST}", 7}, {u"{ft_enum_list}", 0}, {nullptr, 0}};
  for (auto [marker, field] : table) {
    InterfaceObject d(0, {u"P", kDirIn, kDtText, u"", u"", PinFlag::parameter, marker});
    FakePlug plug(d);
    EXPECT_EQ(plug.GetParameterField(), field);
  }
}

TEST(InterfaceObject, RangeNeedsExactlyFourCommaSeparatedNumbers) {
  // The answer for a text that does not split into four usable parts.
  const PinRange kDefault{100, 0, 10, 0};
  // The number of parts is decisive, not what they hold: a,b,c,d gives four zeros, while 1,2,3
  // falls back to the default. Within a part, leading white space is skipped and reading stops at
  // the first character that does not fit, so 0.5x gives 0.5. The empty part after the last comma
  // of 1,2,3, does not count as a fourth number.
  const std::pair<std::u16string, PinRange> table[] = {
      {u"10,-10,10,-10", {10, -10, 10, -10}},
      {u"10, -10,  10,\t-10", {10, -10, 10, -10}},
      {u"5,1,2.5,0.5x", {5, 1, 2.5, 0.5}},
      {u"a,b,c,d", {0, 0, 0, 0}},
      {u"1,2,3", kDefault},
      {u"1,2,3,4,5", kDefault},
      {u"", kDefault},
      {u"1,2,3,", kDefault},
  };
  for (const auto& [text, range] : table) EXPECT_EQ(InterfaceObject::ParseRange(text), range);
}

TEST(InterfaceObject, AutomaticEnumListOnlyForTheExactMarkerOnEnums) {
  struct Case {
    std::int32_t datatype;
    PinFlags flags;
    std::u16string metadata;
    bool expected;
  };
  // The last two rows show that a GUI pin goes by its flag and ignores the metadata. The first
  // three show that other pins need both the enum datatype and the exact text.
  const Case cases[] = {
      {kDtEnum, {}, u"{AUTO}", true},
      {kDtEnum, {}, u"{auto}", false},
      {kDtFloat, {}, u"{AUTO}", false},
      {kDtEnum, PinFlag::gui | PinFlag::guiAutoEnumList, u"", true},
      {kDtEnum, PinFlag::gui, u"{AUTO}", false},
  };
  for (const auto& c : cases) {
    InterfaceObject d = BuiltIn(kDirIn, c.datatype, c.flags, u"P", c.metadata);
    FakePlug plug(d);
    EXPECT_EQ(plug.HasAutoEnumList(), c.expected) << c.datatype << " " << c.flags.Bits();
  }
}

TEST(InterfaceObject, AnotherLineIsAcceptedByAudioMidiOutputsAndFreeInputs) {
  struct Case {
    std::int32_t direction, datatype, lines;
    bool expected;
  };
  // A float input accepts its first line and refuses the second, whereas audio with 3 lines and an
  // output with 2 still accept more.
  const Case cases[] = {
      {kDirIn, kDtMidi, 1, true},  {kDirIn, kDtFloat, 0, true}, {kDirIn, kDtFloat, 1, false},
      {kDirIn, kDtAudio, 3, true}, {kDirOut, kDtInt, 2, true},  {kDirIn, kDtText, 1, false},
  };
  for (const auto& c : cases) {
    InterfaceObject d = BuiltIn(c.direction, c.datatype, {});
    FakePlug plug(d);
    plug.lines = c.lines;
    EXPECT_EQ(plug.AcceptsAnotherLine(), c.expected) << c.direction << " " << c.datatype;
  }
}

TEST(InterfaceObject, DefaultValueSourceAndVisibilityRules) {
  InterfaceObject input = BuiltIn(kDirIn, kDtFloat, {});
  FakePlug in(input);
  EXPECT_TRUE(in.UsesDefaultValue());
  EXPECT_TRUE(in.NeedsValueSource());
  // A line to an enabled module supplies the value, so no other source is needed. The fake keeps
  // this apart from lines, which is still 0 here.
  in.lineToEnabledModule = true;
  EXPECT_FALSE(in.NeedsValueSource());
  // While no line is attached, hiding the plug takes away its default value as well as its
  // visibility.
  in.hidden = true;
  EXPECT_FALSE(in.UsesDefaultValue());
  EXPECT_FALSE(in.IsVisible());
  in.lines = 1;
  EXPECT_TRUE(in.IsVisible());  // a wired plug always shows

  InterfaceObject output = BuiltIn(kDirOut, kDtFloat, {});
  FakePlug out(output);
  EXPECT_FALSE(out.UsesDefaultValue());
  EXPECT_FALSE(out.NeedsValueSource());
  // With this flag an output behaves like an unwired input: it has a default and needs a source.
  InterfaceObject adopting = BuiltIn(kDirOut, kDtFloat, PinFlag::adoptsInputDefault);
  FakePlug adopt(adopting);
  EXPECT_TRUE(adopt.UsesDefaultValue());
  EXPECT_TRUE(adopt.NeedsValueSource());
  InterfaceObject guiOut = BuiltIn(kDirOut, kDtFloat, PinFlag::builtInGui);
  FakePlug gui(guiOut);
  EXPECT_TRUE(gui.UsesDefaultValue());
  // The datatype matters as well as the direction: a MIDI input has no default, unlike the float
  // input above.
  InterfaceObject midi = BuiltIn(kDirIn, kDtMidi, {});
  FakePlug m(midi);
  EXPECT_FALSE(m.UsesDefaultValue());
  // One flag is set at a time, so that one which stopped hiding the pin could not be covered up by
  // the others.
  for (PinFlag hiding : {PinFlag::isPrivate, PinFlag::minimised, PinFlag::noAutomation}) {
    InterfaceObject d = BuiltIn(kDirIn, kDtFloat, hiding);
    FakePlug p(d);
    EXPECT_FALSE(p.IsVisible()) << PinFlags(hiding).Bits();
  }
  // The two flags together make a spare pin. Being allowed to rename itself does not yet mean that
  // it has adopted a name.
  InterfaceObject spare = BuiltIn(kDirIn, kDtAudio, PinFlag::autoDuplicate | PinFlag::autoRename);
  FakePlug s(spare);
  EXPECT_TRUE(s.IsSpare());
  EXPECT_FALSE(s.HasAdoptedName());
  EXPECT_EQ(s.GetUnitText(), u"Volts");
}

// Decorators the fake document layer makes; they record what the description asks of them.
class RecordingDecorator : public InterfaceObject {
 public:
  // The base gets an empty record with index -1. Queries that are not overridden are answered from
  // that record and not from inner, so a plug with this decorator on top no longer shows the
  // description under it.
  RecordingDecorator() : InterfaceObject(-1, {u"", 0, 0, nullptr, nullptr, {}, nullptr}) {}
  void SetDefault(IPlug&, const std::u16string& text) override { defaults.push_back(text); }
  void SetDefaultQuietly(IPlug&, const std::u16string& text) override { quiet.push_back(text); }
  void SetName(IPlug&, const std::u16string& text) override { names.push_back(text); }
  void SetInner(IPlugDescriptionDecorator* i) override { inner = i; }
  std::vector<std::u16string> defaults, quiet, names;
  IPlugDescriptionDecorator* inner = nullptr;
  std::int32_t index = -1;
};

// Installed for its own lifetime, and the destructor leaves nothing installed, so two of them must
// not overlap. It owns the decorators while the plug's chain holds raw pointers to them, so it has
// to outlive any use of that chain.
class RecordingServices : public PlugDocumentServices {
 public:
  RecordingServices() { Install(this); }
  ~RecordingServices() override { Install(nullptr); }
  IPlugDescriptionDecorator* MakeDefaultDecorator() override { return Make(); }
  IPlugDescriptionDecorator* MakeNamableDecorator() override { return Make(); }
  IPlugDescriptionDecorator* MakeAutoduplicateDecorator(std::int32_t pinIndex) override {
    RecordingDecorator* d = Make();
    d->index = pinIndex;
    return d;
  }
  bool OwnerHidesSparePlugs(IPlug&) override { return hideSpares; }
  UPlug* DspPlugOf(IPlug&) override { return nullptr; }

  RecordingDecorator* Make() {
    // The vector may move its elements when it grows, but the decorators stay where they are, so
    // pointers already handed out remain valid.
    made.push_back(std::make_unique<RecordingDecorator>());
    return made.back().get();
  }
  std::vector<std::unique_ptr<RecordingDecorator>> made;
  bool hideSpares = false;
};

TEST(InterfaceObject, ChangesOfDefaultNameAndIndexGoIntoOneNewDecoratorOnlyWhenDifferent) {
  RecordingServices services;
  InterfaceObject d = Listed(u"Gain", kDirIn, kDtFloat, u"5", {});
  // Sets the description's own index without making a decorator, so that asking for 2 below counts
  // as no change.
  d.SetPinIndexField(2);
  FakePlug plug(d);

  // The three values equal what the description already holds (5, Gain, 2), so no decorator may be
  // made.
  d.SetDefault(plug, u"5");
  d.SetName(plug, u"Gain");
  d.SetPinIndex(plug, 2);
  EXPECT_TRUE(services.made.empty());

  // Edits go to d directly and not through the plug. After this insertion the plug's top is the
  // recording decorator, which would merely note the next text and make no further decorator.
  d.SetDefault(plug, u"7");
  ASSERT_EQ(plug.inserted.size(), 1u);
  EXPECT_EQ(services.made[0]->defaults, std::vector<std::u16string>{u"7"});
  EXPECT_EQ(services.made[0]->inner, &d);
  d.SetDefaultQuietly(plug, u"8");
  EXPECT_EQ(services.made[1]->quiet, std::vector<std::u16string>{u"8"});
  d.SetName(plug, u"Level");
  EXPECT_EQ(services.made[2]->names, std::vector<std::u16string>{u"Level"});
  // The new index reaches the decorator as the factory's argument, whereas the texts above arrive
  // through a setter.
  d.SetPinIndex(plug, 4);
  EXPECT_EQ(services.made[3]->index, 4);
  EXPECT_EQ(plug.inserted.size(), 4u);
}

TEST(InterfaceObject, SparePlugOptionHidesFlaggedPins) {
  RecordingServices services;
  InterfaceObject d = BuiltIn(kDirIn, kDtFloat, PinFlag::hiddenWithSpareOption);
  FakePlug plug(d);
  EXPECT_TRUE(plug.IsVisible());
  // The option is asked for at each visibility query, so the answer changes although pin and plug
  // stay the same.
  services.hideSpares = true;
  EXPECT_FALSE(plug.IsVisible());
}

TEST(InterfaceObject, DspPinTakesBindingsDirectionAndFlagsFromTheDescription) {
  float value = 0;
  float* samples = nullptr;
  InterfaceObject param = Listed(u"P", kDirOut, kDtFloat, u"0", PinFlag::invertedParameter, &value);
  // Must come before the UPlug is built, which takes the index over as its id.
  param.SetPinIndexField(3);
  UPlug p(nullptr, param);
  EXPECT_EQ(p.direction, kDirIn);  // a parameter pin the module writes is a DSP input
  EXPECT_EQ(p.valueHolder, &value);
  EXPECT_EQ(p.id, 3);
  EXPECT_EQ(p.flags, PlugFlag::parameter | PlugFlag::nonLinear);

  InterfaceObject adder = Listed(u"In", kDirIn, kDtAudio, u"0",
                                 PinFlag::adderInput | PinFlag::linearInput, nullptr, &samples);
  UPlug a(nullptr, adder);
  // linearInput keeps nonLinear out, leaving the summing flag alone. The two float pins in this
  // test get nonLinear without asking for it.
  EXPECT_EQ(a.flags, PlugFlag::summingInput);
  // The pin holds the address of the module's buffer pointer and not the buffer, so it does not
  // matter that samples is still null.
  EXPECT_EQ(a.bufferVariable, &samples);
  InterfaceObject host =
      Listed(u"Bender", kDirIn, kDtFloat, u"0", PinFlag::hostConnected | PinFlag::sdkFlag);
  EXPECT_EQ(UPlug(nullptr, host).flags,
            PlugFlag::nonLinear | PlugFlag::hostControl | PlugFlag::sdkFlag);
}

}  // namespace
}  // namespace quillon::test
