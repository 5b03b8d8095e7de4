// The panel displays over a real patch manager: the LED, the peak meter and the volt meter show
// the value the DSP side writes into the parameter behind pin 6, as a read-only image position or
// a black read-out; a press changes nothing and a program change leaves them as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "engine/module/ModuleClass.h"
#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/meters/Ctl_Meters.h"
#include "panel/controls/meters/VoltMeterLabel.h"
#include "panel/patchauto/PatchAutomationDecorator_ui.h"
#include "platform/text/TextCodec.h"
#include "registry/Module_Info.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {
namespace meter_controls_test {

// The pins of "LED Indicator": pin 6 is the level's panel twin.
class DisplayPins : public ug_base {
 public:
  // The clone is a plain DisplayPins with nothing copied, since the class holds no state.
  ug_base* Create() override { return new DisplayPins; }
  // The order of these calls gives the pins their numbers, counted from 0: "Signal in" is 0, the
  // first "patchValue" is 5 and the second is 6. A pin inserted above would move the level away
  // from the 6 that Wire() passes to Describe().
  void ListInterface(PinList& pins) override {
    pins.AudioIn(u"Signal in").Default(u"0");
    pins.AudioIn(u"Threshold").Default(u"3.333");
    pins.EnumIn(u"Appearance").Default(u"0");
    pins.MidiIn(u"MIDI In").Default(u"0");
    pins.MidiOut(u"MIDI Out");
    pins.FloatOut(u"patchValue").Default(u"0");
    pins.FloatOut(u"patchValue");
    pins.BoolIn(u"Show Title On Panel").Default(u"1");
  }
};

// The static local is built on the first call and lives until the program ends, so every Display
// may keep a pointer to this one type.
Module_Info& DisplayType() {
  static Module_Info type(
      u"Display Test", 0, 0, nullptr, [] { return static_cast<ug_base*>(new DisplayPins); },
      ModuleFlags{});
  return type;
}

// Returns null for a parent without children, so a caller can ASSERT on the result of its cast
// instead of reading past the end.
CVisualOb* FirstChild(CVisualOb& parent) {
  auto it = parent.CreateChildIterator();
  it->First();
  return it->IsDone() ? nullptr : it->Current();
}

template <class Control>
class Display final : public Control {
 public:
  Display() : Control(&DisplayType()) {}
  // Null until Wire() has run, so a display has to be wired before anything asks it for its value.
  IPatchManager* GetPatchManager() override { return manager; }
  IPatchManager* manager = nullptr;
};

class MeterControlsTest : public ::testing::Test {
 protected:
  // Joins a control to its level. The manager goes in first, because control and test must meet in
  // the same one: the control reads the parameter through it, while the test keeps the returned
  // pointer to write levels as the DSP side would.
  template <class Control>
  PatchParameter_base* Wire(Display<Control>& control) {
    control.manager = &manager;
    return manager.GetOrCreateParameter(
        static_cast<CDocOb*>(&control),
        Describe(0, 6, u"Level", ParameterFlag::persistent | ParameterFlag::ignoreProgramChange));
  }
  // Writes the float as its four raw bytes, with the same trailing 0 and -1 that Stored() reads
  // back with.
  static void Store(PatchParameter_base& parameter, float value) {
    parameter.SetField(patch_field::kValue, &value, 4, 0, -1);
  }
  // Gives -1 when the field is absent or is not four bytes long, which no test here stores, so a
  // failed read cannot pass for a level.
  static float Stored(PatchParameter_base& parameter) {
    const FieldBytes bytes = parameter.GetField(patch_field::kValue, 0, -1);
    float value = -1.0f;
    if (bytes && bytes->size() == 4) std::memcpy(&value, bytes->data(), 4);
    return value;
  }

  // Declared before the manager, which takes its address and is destroyed first.
  FakePatchOwner owner;
  CPatchManager manager{&owner};
};

TEST_F(MeterControlsTest, DisplaysReadPinSixAndPrintTheirValue) {
  Display<Ctl_VoltMeter> volts;
  Display<Ctl_PeakMeter> peak;
  PatchParameter_base* voltsValue = Wire(volts);
  PatchParameter_base* peakValue = Wire(peak);
  struct Case {
    float stored;
    const char16_t* voltsText;
    float peakRead;
  } const cases[] = {
      {0.00049f, u"0", 0.0000049f}, {1234.56f, u"1235", 12.3456f},
      {-3.25f, u"-3.25", -0.0325f}, {10.0f, u"10", 0.1f},
      {0.0f, u"0", 0.0f},
  };
  for (const Case& c : cases) {
    Store(*voltsValue, c.stored);
    Store(*peakValue, c.stored);
    EXPECT_EQ(volts.GetValueText(), c.voltsText) << c.stored;
    EXPECT_FLOAT_EQ(peak.GetFloatValue(-1), c.peakRead) << c.stored;
  }
  EXPECT_EQ(volts.PatchCount(), 1);
  // These buttons are built with no module type and no manager, so the answers are the fallbacks.
  EXPECT_EQ(Ctl_PushButton().PatchCount(), 1) << "without an \"Ignore Program Change\" plug";
  EXPECT_EQ(Ctl_PushButton().GetFloatValue(-1), 0.0f);
}

TEST_F(MeterControlsTest, ImageDisplaysFollowTheLevelAndIgnorePresses) {
  auto led = std::make_unique<Display<Ctl_LED>>();
  auto bar = std::make_unique<Display<Ctl_PeakMeter>>();
  PatchParameter_base* ledValue = Wire(*led);
  PatchParameter_base* barValue = Wire(*bar);
  for (auto [control, parameter, image] :
       {std::tuple<Ctl_Display*, PatchParameter_base*, std::u16string>{led.get(), ledValue, u"led"},
        {bar.get(), barValue, u"bar_graph1"}}) {
    // A fresh decorator and panel for each display, so FirstChild() can only find the face built
    // in this round.
    PatchAutomationDecorator_ui decorator(&manager);
    auto* panel = new Box("panel", {0, 0, 40, 40});
    decorator.SetChild(panel);
    control->BuildPanelView(panel);
    auto* face = dynamic_cast<CMyBmpCtrl3*>(FirstChild(*panel));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->FilenamePin().GetValue(), image);
    EXPECT_TRUE(face->TestFlags(vflag::kReadOnly | vflag::kOwned));

    Store(*parameter, 5.0f);
    // No scale is assumed: whatever position level 5 gives is kept and compared after the level
    // has dropped to 0 and returned. Without the drop, a face that stopped following after its
    // first update would still pass.
    const float normalised = face->PositionPin().GetValue();
    EXPECT_GT(normalised, 0.0f);
    Store(*parameter, 0.0f);
    EXPECT_EQ(face->PositionPin().GetValue(), 0.0f);
    Store(*parameter, 5.0f);
    EXPECT_EQ(face->PositionPin().GetValue(), normalised) << "the position follows every level";

    // A vertical drag of 28 pixels, from y 2 to y 30, checked against the parameter itself and not
    // only the image.
    face->HandleLButtonDown(0, 2, 2);
    face->HandleMouseMove(0, 2, 30);
    face->HandleLButtonUp(0, 2, 30);
    EXPECT_EQ(Stored(*parameter), 5.0f) << "a press on a display changes nothing";
  }
}

TEST_F(MeterControlsTest, TheVoltMeterReadOutFollowsTheParameterInBlack) {
  Display<Ctl_VoltMeter> volts;
  PatchParameter_base* value = Wire(volts);
  // Stored before the view exists, so the label has to pick up 1.5 while it is being built and not
  // from a later change.
  Store(*value, 1.5f);
  PatchAutomationDecorator_ui decorator(&manager);
  auto* panel = new Box("panel", {0, 0, 40, 40});
  decorator.SetChild(panel);
  volts.BuildPanelView(panel);
  auto* label = dynamic_cast<VoltMeterLabel*>(FirstChild(*panel));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Text(), u"1.5");
  EXPECT_EQ(label->BackgroundColour(), 0u);
  EXPECT_TRUE(label->TestFlags(0x12));
  Store(*value, 1234.56f);
  EXPECT_EQ(label->Text(), u"1235");
  Store(*value, 0.00049f);
  EXPECT_EQ(label->Text(), u"0");

  // A program change moves nothing the display shows.
  Store(*value, 2.0f);
  // Wire() created the parameter with ignoreProgramChange, which is why the 2 survives the switch
  // to program 5.
  manager.SetProgram(5);
  EXPECT_EQ(label->Text(), u"2");
  EXPECT_EQ(volts.GetValueText(), u"2");
}

}  // namespace meter_controls_test
}  // namespace
}  // namespace quillon::test
