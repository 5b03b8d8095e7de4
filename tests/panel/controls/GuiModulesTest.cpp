// The document-side GUI modules of item lists and their converters, in a structure of their own:
// "Bools to List" growing and shrinking its pins with the list it is wired to, "List To Bools",
// the enum/int/text converter modules and the faceless converters the parameter table uses.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "document/wires/CLine2.h"
#include "panel/controls/guimodules/FacelessConverters.h"
#include "panel/controls/guimodules/ui_control2.h"
#include "tests/panel/controls/GuiModuleFixture.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {
namespace gui_modules_test {

using namespace gui_module_fixture;

// "Sdk2 IntText to Enum" fed from test values drives "Bools to List" through a real wire.
class BoolsToList : public ::testing::Test, public GuiModuleFixture {
 protected:
  BoolsToList() {
    Follow(enumSource, 0, choice);
    Follow(enumSource, 1, items);
    Wire(enumSource, 2, bools, 0);
  }
  std::vector<std::u16string> BoolNames() {
    std::vector<std::u16string> names;
    for (std::size_t i = 1; i < bools.Plugs().size(); ++i)
      names.push_back(bools.GetPlug(i)->GetName());
    return names;
  }
  std::vector<bool> BoolValues() {
    std::vector<bool> values;
    for (std::size_t i = 1; i < bools.Plugs().size(); ++i)
      values.push_back(Output<bool, MetaData_none>(bools, i).GetValue());
    return values;
  }
  // The position is a pin index: pin 0 is the enum input, so the first bool is 1.
  void SetBool(std::size_t position, bool on) {
    Output<bool, MetaData_none>(bools, position).SetValue(on, nullptr);
  }

  // Counting goes on from the number given, so "a=1,b,c" means a = 1, b = 2 and c = 3, and the 2
  // here picks "b", the second bool.
  IntValue choice{2};
  TextValue items{u"a=1,b,c"};
  CUG& enumSource = Add(u"Sdk2 IntText to Enum");
  CUG& bools = Add(u"Bools to List");
};

TEST_F(BoolsToList, ItsBoolsAreNamedAfterTheEntriesAndTheCurrentOneIsOn) {
  EXPECT_EQ(BoolNames(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(BoolValues(), (std::vector<bool>{false, true, false}));
  // Pin 1 is "a" with the value 1: turning it on writes 1 into the enum, the enum writes the int,
  // and "b" goes off.
  SetBool(1, true);
  EXPECT_EQ(choice.GetValue(), 1) << "the enum goes back up the wire to the int";
  EXPECT_EQ(BoolValues(), (std::vector<bool>{true, false, false}));
  choice.SetValue(3, nullptr);
  EXPECT_EQ(BoolValues(), (std::vector<bool>{false, false, true}));
}

// A bool going off names no other entry to take its place, and the one already on names the value
// 2 again, so the int keeps its 2 both times.
TEST_F(BoolsToList, ABoolTurningOffOrTheCurrentOneTurningOnChangesNothing) {
  SetBool(2, false);
  EXPECT_EQ(choice.GetValue(), 2);
  SetBool(2, true);
  EXPECT_EQ(choice.GetValue(), 2);
  EXPECT_EQ(BoolValues(), (std::vector<bool>{false, true, false}));
}

TEST_F(BoolsToList, ALongerListAddsNumberedPinsAndTellsTheStructure) {
  // Shrinking to two entries first leaves three pins, the enum input and two bools; the notices
  // are counted from after that, so that the count covers the growth alone.
  items.SetValue(u"a,b", nullptr);
  const std::int32_t before = document.childPlugNotices;
  items.SetValue(u"a,b,c,d", nullptr);
  ASSERT_EQ(bools.Plugs().size(), 5u);
  EXPECT_EQ(bools.GetPlug(3)->GetPinIndex(), 3);
  EXPECT_EQ(bools.GetPlug(4)->GetPinIndex(), 4);
  EXPECT_EQ(BoolNames(), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(document.childPlugNotices - before, 3) << "one per pin added, one at the end";
  // The int still holds 2, but this list numbers from 0, so 2 now means "c" and the third bool is
  // on.
  EXPECT_EQ(BoolValues(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(BoolsToList, AShorterListRemovesUnwiredPinsFromTheEndButNeverAWiredOneOrTheFirst) {
  items.SetValue(u"a,b,c,d", nullptr);
  CUG& sink = Add(u"List To Bools");
  Wire(bools, 3, sink, 1);  // "c" stays wired
  // One entry would need only pins 0 and 1. Removal starts at pin 4, takes it, and stops at the
  // wired pin 3, so pin 2 stays as well and four pins are left.
  items.SetValue(u"x", nullptr);
  EXPECT_EQ(bools.Plugs().size(), 4u) << "d went; c is wired and b lies before it";
  EXPECT_EQ(bools.GetPlug(1)->GetName(), u"x");
  items.SetValue(u"", nullptr);
  EXPECT_EQ(bools.Plugs().size(), 4u);
  // With the wire gone nothing holds pin 3 any more, and the next list of one entry trims down to
  // pins 0 and 1.
  bools.GetPlug(3)->DisconnectAll();
  items.SetValue(u"y", nullptr);
  EXPECT_EQ(BoolNames(), (std::vector<std::u16string>{u"y"}));
}

TEST_F(BoolsToList, ARangeListOfAnySizeGetsAtMost1024PinsAndSaysSo) {
  ScopedMessageBoxRecorder boxes;
  // The recorder has to exist before this write of two billion and one entries, since the message
  // comes up because of it.
  items.SetValue(u"range 0,2000000000", nullptr);
  EXPECT_EQ(bools.Plugs().size(), 1u + 1024u);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_NE(boxes->Texts()[0].find(u"more than 1024 entries"), std::u16string::npos);
  // Entry 1023 sits on pin 1024, because pin 0 is the enum and the range starts at 0; it is the
  // last entry that has a pin.
  choice.SetValue(1023, nullptr);
  EXPECT_TRUE((Output<bool, MetaData_none>(bools, 1024)).GetValue());
}

// "List To Bools" fed by three bools of a "Bools to List" over "a,b,c".
class ListToBools : public BoolsToList {
 protected:
  // The list is replaced by one numbered from 0, so that the int, the entries and the positions in
  // the second module share the numbers 0, 1 and 2. Bool i goes to pin i, in ascending order.
  ListToBools() {
    items.SetValue(u"a,b,c", nullptr);
    choice.SetValue(0, nullptr);
    for (std::size_t i = 1; i <= 3; ++i) Wire(bools, i, list, i);
  }
  EnumValue& Value() {
    return dynamic_cast<EnumValue&>(Output<std::int16_t, MetaData_enum>(list, 0));
  }
  CUG& list = Add(u"List To Bools");
};

TEST_F(ListToBools, AValueTurnsItsBoolOnAndThePreviousOffAndOutOfRangeIsIgnored) {
  ASSERT_EQ(list.Plugs().size(), 5u) << "three wired bools and the spare";
  // Setting 2 turns on the bool at pin 3; that travels over its wire to the third bool of "Bools
  // to List", which writes 2 into the enum above and so into the int.
  Value().SetValue(2, nullptr);
  EXPECT_EQ(BoolValues(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(choice.GetValue(), 2);
  // 3 is the place of the spare pin and has no bool behind it; 4 lies past the pins, and the rest
  // try the sign and the limits of 16 bits.
  for (const std::int16_t outside : {3, 4, -1, SHRT_MAX, SHRT_MIN}) {
    Value().SetValue(outside, nullptr);
    EXPECT_EQ(BoolValues(), (std::vector<bool>{false, false, true})) << outside;
  }
}

TEST_F(ListToBools, ABoolTurningOnSetsTheValueToItsPosition) {
  choice.SetValue(1, nullptr);
  EXPECT_EQ(Value().GetValue(), 1);
}

TEST_F(ListToBools, RemovingABoolPinResetsTheValueAndTurnsTheFirstOn) {
  // The value leaves 0 first, or the reset could not be told from a value that had never moved.
  Value().SetValue(2, nullptr);
  static_cast<CLine2*>(list.GetPlug(2)->GetLines().front())->Delete();
  EXPECT_EQ(list.Plugs().size(), 4u);
  EXPECT_EQ(Value().GetValue(), 0);
  EXPECT_EQ(choice.GetValue(), 0) << "the first bool went on upstream";
}

class EnumConverters : public ::testing::Test, public GuiModuleFixture {};

TEST_F(EnumConverters, EnumToIntTextShowsTheEnumAndWritesTheChoiceBack) {
  ListedEnum upstream{u"low=-3,mid,high", -2};
  CUG& split = Add(u"Sdk2 Enum To IntText");
  Follow(split, 0, upstream);
  auto& choice = Output<std::int32_t, MetaData_none>(split, 1);
  EXPECT_EQ(choice.GetValue(), -2);
  EXPECT_EQ((Output<std::u16string, MetaData_filename>(split, 2).GetValue()), u"low=-3,mid,high");
  choice.SetValue(-1, nullptr);
  EXPECT_EQ(upstream.GetValue(), -1);
  // 0x12345 loses its upper bits and arrives as 0x2345, which is 9029. No entry has that value,
  // and the enum takes it all the same.
  choice.SetValue(0x12345, nullptr);
  EXPECT_EQ(upstream.GetValue(), 0x2345) << "16 bits of the int";
}

TEST_F(EnumConverters, IntTextToEnumMakesAnEnumOfItsOwnOfAnySize) {
  IntValue choice{7};
  TextValue items{u"a,b"};
  CUG& join = Add(u"Sdk2 IntText to Enum");
  Follow(join, 0, choice);
  Follow(join, 1, items);
  auto& value = Output<std::int16_t, MetaData_enum>(join, 2);
  EXPECT_EQ(value.GetValue(), 7);
  EXPECT_EQ(value.GetMetaData().GetEnumList(), u"a,b");
  std::u16string huge(1 << 20, u'x');
  items.SetValue(huge, nullptr);
  EXPECT_EQ(value.GetMetaData().GetEnumList().size(), huge.size());
  value.SetValue(1, nullptr);
  EXPECT_EQ(choice.GetValue(), 1);
  // 70000 is 65536 + 4464, so the 16 bits kept are 4464.
  choice.SetValue(70000, nullptr);
  EXPECT_EQ(value.GetValue(), static_cast<std::int16_t>(70000 & 0xFFFF));
}

// ---- ui_control2 adopting the input it drives ----

class AdoptingControl final : public ui_control2 {
 public:
  using ui_control2::ui_control2;
  void SetFloatValue(std::int32_t, float value) override { taken.push_back(value); }
  std::vector<float> taken;
};

TEST(Control2, TakesTheDrivenInputsDefaultAndProgramChangeSettingOnItsFirstWireOnly) {
  GuiModuleFixture f;
  auto* control = new AdoptingControl(ModuleFactory::Instance().FindInfo(u"Slider"));
  f.root.AddChild(control);
  CUG& voice = f.Add(u"Midi to CV");
  CUG& other = f.Add(u"Midi to CV");
  IPlug* portamento = voice.FindPlugByName(u"Portamento Time");  // ignores program changes
  portamento->SetDefault(u"0.5");
  other.FindPlugByName(u"Portamento Time")->SetDefault(u"0.7");
  // The MIDI wire comes before the signal wire, which still adopts afterwards: a wire of another
  // type does not use up the one adoption.
  f.root.AddLine(control->FindPlugByName(u"MIDI Out"), voice.FindPlugByName(u"MIDI In"));
  EXPECT_TRUE(control->taken.empty()) << "a MIDI wire adopts nothing";
  EXPECT_EQ(control->FindPlugByName(u"Ignore Program Change")->GetDefault(), u"0");
  // The first signal wire passes the input's default text "0.5" on as a number and switches the
  // control's own setting from 0 to 1, as this input ignores program changes.
  f.root.AddLine(control->FindPlugByName(u"Signal Out"), portamento);
  EXPECT_EQ(control->taken, std::vector<float>{0.5f});
  EXPECT_EQ(control->FindPlugByName(u"Ignore Program Change")->GetDefault(), u"1");
  f.root.AddLine(control->FindPlugByName(u"Signal Out"), other.FindPlugByName(u"Portamento Time"));
  EXPECT_EQ(control->taken, std::vector<float>{0.5f}) << "a second wire adopts nothing";
}

// ---- Faceless converters: each a table of values in and out at the ends ----

TEST(AutomationText, CodesGiveTheirTypesTextOrAnError) {
  struct Case {
    std::int32_t type, number;
    std::u16string text;
  };
  // Type 2 names the numbers it knows, prints others up to 127 bare, and gives an empty text from
  // 128 on, while types 3 and 4 print their number. Types without a text report themselves with
  // their sign, as in CT-128.
  const Case cases[] = {
      {-2, 0, u"<waiting...>"},
      {-1, 0xFFFF, u"<none>"},
      {2, 0, u"0 - Bank Select"},
      {2, 3, u"3"},
      {2, 64, u"64 - Hold Pedal"},
      {2, 127, u"127 - Polyphonic"},
      {2, 128, u""},
      {2, 0xFFFF, u""},
      {3, 38, u"RPN 38"},
      {4, 0xFFFF, u"NRPN 65535"},
      {5, 0, u"SYSEX"},
      {6, 0, u"Bender"},
      {7, 0, u"Channel Pressure"},
      {19, 0, u"Pitch"},
      {20, 0, u"Key Gate (On/Off)"},
      {21, 0, u"Velocity-KeyOn"},
      {22, 0, u"Velocity-KeyOff"},
      {23, 0, u"Poly Aftertouch"},
      {24, 0, u"Key Trigger"},
      {25, 0, u"Poly Voice Active"},
      {27, 0, u"Poly Virtual VoiceId"},
      {0, 7, u"ERROR: CT0"},
      {1, 0, u"ERROR: CT1"},
      {8, 0, u"ERROR: CT8"},
      {18, 0, u"ERROR: CT18"},
      {26, 0, u"ERROR: CT26"},
      {28, 0, u"ERROR: CT28"},
      {127, 0, u"ERROR: CT127"},
      {-3, 0, u"ERROR: CT-3"},
      {-128, 0, u"ERROR: CT-128"},
  };
  ui_conv_automation_text converter;
  IntValue code;
  converter.Code().Attach(&code);
  for (const Case& c : cases) {
    // Both parts are made unsigned before they are joined, so a negative type keeps just its low
    // byte: -2 with 0 gives 0xFE000000, and 2 with 64 gives 0x02000040.
    code.SetValue(static_cast<std::int32_t>((static_cast<std::uint32_t>(c.type) << 24) |
                                            static_cast<std::uint32_t>(c.number)),
                  nullptr);
    EXPECT_EQ(converter.Text().GetValue(), c.text) << c.type << "," << c.number;
    EXPECT_LT(converter.Text().GetValue().size(), 50u);
  }
}

// A faceless converter's pins by index, joined to test values as a parameter table joins them.
template <class T>
void FollowPin(HasGuiPins& converter, std::int32_t index, variable<T, MetaData_none>& upstream) {
  dynamic_cast<GuiPinIn<T>&>(*converter.FindPin(index)).Attach(&upstream);
}
template <class T>
GuiPinOut<T>& OutPin(HasGuiPins& converter, std::int32_t index) {
  return dynamic_cast<GuiPinOut<T>&>(*converter.FindPin(index));
}

TEST(BoolIntConverter, BoolsBecomeZeroOrOneAndAnyNonZeroIntIsTrue) {
  ui_conv_bool_int converter;
  variable<bool, MetaData_none> upstream;
  FollowPin(converter, 0, upstream);
  auto& out = OutPin<std::int32_t>(converter, 1);
  upstream.SetValue(true, nullptr);
  EXPECT_EQ(out.GetValue(), 1);
  upstream.SetValue(false, nullptr);
  EXPECT_EQ(out.GetValue(), 0);
  // INT_MIN matters because its low 31 bits are all zero: a conversion that cut it to fewer bits
  // would call it false.
  for (const auto& [written, expected] : std::vector<std::pair<std::int32_t, bool>>{
           {1, true}, {0, false}, {-5, true}, {INT_MIN, true}, {INT_MAX, true}, {0, false}}) {
    out.SetValue(written, nullptr);
    EXPECT_EQ(upstream.GetValue(), expected) << written;
  }
}

class FloatTextConverter : public ::testing::Test {
 protected:
  FloatTextConverter() {
    FollowPin(converter, 0, value);
    FollowPin(converter, 2, decimals);
  }
  std::u16string Shows(float v, std::int32_t places) {
    decimals.SetValue(places, nullptr);
    value.SetValue(v, nullptr);
    return OutPin<std::u16string>(converter, 1).GetValue();
  }
  ui_conv_float_text converter;
  variable<float, MetaData_none> value;
  variable<std::int32_t, MetaData_none> decimals;
};

TEST_F(FloatTextConverter, ShowsTheValueWithTheDecimalsAsked) {
  // Two decimals round this to zero, and the minus sign is dropped with the digits, so no "-0.00"
  // appears.
  EXPECT_EQ(Shows(-0.0004f, 2), u"0.00");
  // Automatic means three significant digits, not three decimals: 3.14 here, and an exponent once
  // the number needs more, as 1234.5 does below.
  EXPECT_EQ(Shows(3.14159f, -1), u"3.14");
  EXPECT_EQ(Shows(2.5f, 0).find(u'.'), std::u16string::npos);
  EXPECT_EQ(Shows(-1.5f, 1), u"-1.5");
  EXPECT_EQ(Shows(1234.5f, -1), u"1.23e+03");
  EXPECT_EQ(Shows(0.25f, INT_MIN), u"0.25") << "any negative count is automatic";
  const std::u16string most = Shows(3.0e38f, INT_MAX);
  // 3.0e38 has 39 digits before the point; the point and 64 decimals bring the text to 104
  // characters.
  EXPECT_EQ(most.size(), 39u + 1u + 64u) << "decimals stop at 64";
}

TEST_F(FloatTextConverter, TypingTheShownNumberAgainChangesNothingAndAnotherWritesIt) {
  Shows(1.23f, 1);  // shows "1.2"
  auto& text = OutPin<std::u16string>(converter, 1);
  // The comparison is by number, not by how it would be shown: "1.20" equals the shown 1.2 and
  // leaves 1.23 alone, while "1.24" below is a different number and is written, though one decimal
  // would show it as 1.2 too.
  text.SetValue(u"1.20", nullptr);
  EXPECT_EQ(value.GetValue(), 1.23f) << "the shown number came back; nothing to write";
  text.SetValue(u"1.24", nullptr);
  EXPECT_EQ(value.GetValue(), 1.24f);
  text.SetValue(u"abc", nullptr);
  EXPECT_EQ(value.GetValue(), 0.0f);
  text.SetValue(std::u16string(100000, u'9'), nullptr);
  EXPECT_EQ(value.GetValue(), FLT_MAX) << "too large: the largest float";
}

TEST(IntTextConverter, IntsAndTextsBothWays) {
  ui_conv_int_text converter;
  variable<std::int32_t, MetaData_none> value;
  FollowPin(converter, 0, value);
  auto& text = OutPin<std::u16string>(converter, 1);
  for (const auto& [v, shown] :
       std::vector<std::pair<std::int32_t, std::u16string>>{{0, u"0"},
                                                            {-7, u"-7"},
                                                            {1234567, u"1234567"},
                                                            {INT_MIN, u"-2147483648"},
                                                            {INT_MAX, u"2147483647"}}) {
    value.SetValue(v, nullptr);
    EXPECT_EQ(text.GetValue(), shown);
  }
  // Leading spaces and a sign are accepted, reading stops at the first character that is no digit,
  // text without a number gives 0, and larger numbers stop at the nearer limit.
  for (const auto& [typed, v] :
       std::vector<std::pair<std::u16string, std::int32_t>>{{u"12abc", 12},
                                                            {u"abc", 0},
                                                            {u"  42", 42},
                                                            {u"-0", 0},
                                                            {u"+9", 9},
                                                            {u"99999999999", INT_MAX},
                                                            {u"-99999999999", INT_MIN},
                                                            {u"", 0}}) {
    text.SetValue(typed, nullptr);
    EXPECT_EQ(value.GetValue(), v) << std::string(typed.begin(), typed.end());
  }
}

}  // namespace gui_modules_test
}  // namespace
}  // namespace quillon::test
