// The "Slider" control's document over a real patch manager: its value is the patch parameter's,
// read as the nearer end of the range by the button looks, mapped to and from a normalised
// position, printed, and set from text; values that are not finite are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/module/ModuleClass.h"
#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/native/CMyButton.h"
#include "panel/controls/native/CMyEdit.h"
#include "panel/controls/native/CMySliderCtrl.h"
#include "panel/controls/slider/Ctl_Slider.h"
#include "panel/groups/CGroup.h"
#include "panel/patchauto/PatchAutomationDecorator_ui.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "panel/controls/slider/SliderFaces.h"
#include "platform/text/TextCodec.h"
#include "registry/IPlug.h"
#include "registry/Module_Info.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {
namespace slider_test {

// Stands in for a module's pin list: the slider finds its look and read-out switch among these
// pins by name, so the two strings must match those passed to FindPlugByName below. Both default
// to 1, which means look 1 with the read-out shown until a test changes them.
class SliderPins : public ug_base {
 public:
  ug_base* Create() override { return new SliderPins; }
  void ListInterface(PinList& pins) override {
    pins.EnumIn(u"Appearance").Default(u"1");
    pins.BoolIn(u"Show Readout").Default(u"1");
  }
};

// Built on the first call and then shared by every TestSlider in the process. Being static, it
// outlives the sliders that are handed its address.
Module_Info& SliderType() {
  static Module_Info type(
      u"Slider Test", 0, 0, nullptr, [] { return static_cast<ug_base*>(new SliderPins); },
      ModuleFlags{});
  return type;
}

// A slider whose structure's patch manager is the test's.
class TestSlider final : public Ctl_Slider {
 public:
  TestSlider() : Ctl_Slider(&SliderType()) {}
  IPatchManager* GetPatchManager() override { return manager; }
  // Looked up afresh on each GetPatchManager call, so a test can take patch memory away from a
  // living slider by setting this to null.
  IPatchManager* manager = nullptr;
};

// Keeps the code and data of each notice in order of arrival and drops the sender, so tests can
// compare the whole history or just check that it is empty.
struct Recorder final : Notifiable {
  void OnNotify(Notifier*, std::int32_t code, std::int32_t data) override {
    notices.emplace_back(code, data);
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> notices;
};

// Reads the parameter directly, bypassing the slider's own conversions. A missing field or one
// that is not 4 bytes long gives -1, which lies outside the 0 to 10 range in force wherever this
// is used, so it cannot pass for a stored value.
float FloatField(PatchParameter_base& parameter, std::int32_t field) {
  const FieldBytes bytes = parameter.GetField(field, 0, -1);
  float value = -1.0f;
  if (bytes && bytes->size() == 4) std::memcpy(&value, bytes->data(), 4);
  return value;
}

class SliderTest : public ::testing::Test {
 protected:
  SliderTest() {
    slider.manager = &manager;
    // The parameter is registered under the slider itself, which is how the slider and the test
    // come to share one value.
    parameter = manager.GetOrCreateParameter(static_cast<CDocOb*>(&slider),
                                             Describe(0, 6, u"Level", ParameterFlag::persistent));
    slider.Parameter().Attach(&faces);
  }
  // Changes only the two limits; a value already stored stays as it is, even if it now falls
  // outside them. The minimum goes first, so a new minimum above the old maximum leaves the range
  // inverted until the second write.
  void Range(float minimum, float maximum) {
    parameter->SetField(patch_field::kRangeMinimum, &minimum, 4, 0, -1);
    parameter->SetField(patch_field::kRangeMaximum, &maximum, 4, 0, -1);
  }
  // Writes past the slider, so neither its clamping nor its finite check applies.
  void Store(float value) { parameter->SetField(patch_field::kValue, &value, 4, 0, -1); }
  void Look(const char16_t* appearance) {
    slider.FindPlugByName(u"Appearance")->SetDefault(appearance);
  }

  // The manager is given the owner's address, so the owner must be declared first: it is then
  // built before the manager and destroyed after it.
  FakePatchOwner owner;
  CPatchManager manager{&owner};
  TestSlider slider;
  PatchParameter_base* parameter = nullptr;
  Recorder faces;
};

// Looks 4, 5, 6, 8 and 9 snap, and the exact middle goes up: in 0 to 1, a stored 0.5 reads 1 and
// 0.49 reads 0. The other looks return the stored value untouched.
TEST_F(SliderTest, ButtonLooksReadTheNearerEndOfTheRange) {
  Range(0.0f, 1.0f);
  struct Case {
    const char16_t* appearance;
    float stored, read;
  } const cases[] = {
      {u"4", 0.5f, 1.0f}, {u"4", 0.49f, 0.0f}, {u"5", 0.51f, 1.0f},  {u"6", 0.2f, 0.0f},
      {u"8", 0.5f, 1.0f}, {u"9", 0.3f, 0.0f},  {u"7", 0.49f, 0.49f}, {u"1", 0.7f, 0.7f},
      {u"0", 0.5f, 0.5f}, {u"12", 0.2f, 0.2f},
  };
  for (const Case& c : cases) {
    Look(c.appearance);
    Store(c.stored);
    EXPECT_FLOAT_EQ(slider.GetFloatValue(-1), c.read)
        << "look " << slider.Appearance() << ", stored " << c.stored;
  }
}

TEST_F(SliderTest, APositionStoresItsValueInTheParameterAndPrints) {
  Range(0.0f, 10.0f);
  slider.SetNormalized(0.25f);
  EXPECT_FLOAT_EQ(FloatField(*parameter, patch_field::kValue), 2.5f);
  EXPECT_FLOAT_EQ(slider.GetNormalized(), 0.25f);
  // The position text has three fixed decimals, while the value text below drops trailing zeros.
  EXPECT_EQ(slider.NormalizedToText(0.25f), u"2.500");
  EXPECT_EQ(slider.GetValueText(), u"2.5");
  EXPECT_EQ(slider.GetDisplayText(), u"2.5");
  // The full list is compared, so setting the range and reading the slider must have raised
  // nothing, and SetNormalized exactly one notice.
  EXPECT_EQ(faces.notices, (std::vector<std::pair<std::int32_t, std::int32_t>>{{31, 0}}));

  // The stored 2.5 survives the new range, so its position becomes (2.5 + 5) / 10 = 0.75, while
  // position 0.5 prints -5 + 0.5 x 10 = 0.
  Range(-5.0f, 5.0f);
  EXPECT_EQ(slider.NormalizedToText(0.5f), u"0.000");
  EXPECT_FLOAT_EQ(slider.GetNormalized(), 0.75f);
  // Here maximum minus minimum is 0, so a plain division would not give a finite position.
  Range(3.0f, 3.0f);
  EXPECT_EQ(slider.GetNormalized(), 0.0f) << "an empty range has no position";
}

TEST_F(SliderTest, TypedTextSetsTheValueWithinTheRangeAndNonFiniteValuesAreRefused) {
  Range(0.0f, 10.0f);
  struct Case {
    const char16_t* typed;
    float stored;
    float normalised;
    bool noticed;
  } const cases[] = {
      {u"7.25", 7.25f, 0.725f, true},
      // Beyond the range: the end, or the DSP side would play what the host cannot show.
      {u"15", 10.0f, 1.0f, true},
      {u"-3", 0.0f, 0.0f, true},
      {u"abc", 0.0f, 0.0f, true},  // unparsable text reads as 0
      {u"inf", 0.0f, 0.0f, true},  // not a number the parser takes: 0 as well
  };
  for (const Case& c : cases) {
    // Starting from 4 tells a result of 0 apart from a value left alone. The notices are cleared
    // after this write so that only SetValueText can account for what follows.
    Store(4.0f);
    faces.notices.clear();
    slider.SetValueText(c.typed);
    EXPECT_FLOAT_EQ(FloatField(*parameter, patch_field::kValue), c.stored)
        << platform::Utf16ToUtf8(c.typed);
    EXPECT_FLOAT_EQ(slider.GetNormalized(), c.normalised);
    EXPECT_EQ(faces.notices.empty(), !c.noticed);
  }
  // A face or a caller handing over a value that is not finite changes nothing.
  Store(4.0f);
  faces.notices.clear();
  slider.SetNormalized(std::numeric_limits<float>::quiet_NaN());
  // Infinity is not clamped to 10 as an oversized number is; the write is dropped whole, without a
  // notice.
  slider.SetFloatValue(-1, std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(FloatField(*parameter, patch_field::kValue), 4.0f);
  EXPECT_TRUE(faces.notices.empty());
}

// With no manager the range falls back to 0 to 10, and a written 3 has nowhere to stay, so the
// text still reads 0.
TEST_F(SliderTest, WithoutPatchMemoryTheValueReadsZeroAndWritesOnlyNotify) {
  slider.manager = nullptr;
  EXPECT_EQ(slider.GetFloatValue(-1), 0.0f);
  EXPECT_EQ(slider.Minimum(), 0.0f);
  EXPECT_EQ(slider.Maximum(), 10.0f);
  slider.SetFloatValue(-1, 3.0f);
  EXPECT_EQ(slider.GetValueText(), u"0");
}

// Looks 5 and 9 share their images with 4 and 8 and differ only in latching. Numbers outside the
// known looks, negative ones included, give no face.
TEST(SliderFaces, EveryAppearanceHasItsFace) {
  using enum SliderFaceKind;
  struct Case {
    std::int16_t appearance;
    SliderFaceKind kind;
    std::u16string_view image;
    bool latching;
  } const cases[] = {
      {0, trackBar, u"", false},
      {1, bitmap, u"vslider_med", false},
      {2, bitmap, u"hslider_med", false},
      {3, bitmap, u"knob_med", false},
      {4, bitmap, u"button", false},
      {5, bitmap, u"button", true},
      {6, pushButton, u"", false},
      {7, bitmap, u"knob_sm", false},
      {8, bitmap, u"button_sm", false},
      {9, bitmap, u"button_sm", true},
      {10, none, u"", false},
      {12, none, u"", false},
      {-1, none, u"", false},
  };
  for (const Case& c : cases) {
    const SliderFace face = SliderFaceFor(c.appearance);
    EXPECT_EQ(face.kind, c.kind) << c.appearance;
    EXPECT_EQ(face.image, c.image) << c.appearance;
    EXPECT_EQ(face.latching, c.latching) << c.appearance;
  }
}

TEST_F(SliderTest, AppearanceAndReadoutComeFromTheirPlugsAsInt16) {
  // 65539 is 65536 + 3, so the low 16 bits leave 3.
  Look(u"65539");  // taken as 16 bits
  EXPECT_EQ(slider.Appearance(), 3);
  EXPECT_TRUE(slider.ShowsReadout());
  slider.FindPlugByName(u"Show Readout")->SetDefault(u"0");
  EXPECT_FALSE(slider.ShowsReadout());
  // Built without a module type, so there are no plugs to find and the fallbacks apply.
  Ctl_Slider bare;
  EXPECT_EQ(bare.Appearance(), 0);
  EXPECT_TRUE(bare.ShowsReadout()) << "no plug keeps the read-out";
}

std::vector<CVisualOb*> ChildrenOf(CVisualOb& parent) {
  std::vector<CVisualOb*> children;
  const auto it = parent.CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) children.push_back(it->Current());
  return children;
}

// What a face build put on the panel: one stack holding the face kinds (with the image of a
// bitmap face and its latching) and the read-out, each with its tab index.
std::vector<std::string> BuiltFaces(CVisualOb& panel) {
  std::vector<std::string> built;
  const std::vector<CVisualOb*> top = ChildrenOf(panel);
  // This text matches no expected face, so a wrong panel structure shows up as a failed
  // comparison.
  if (top.size() != 1 || !dynamic_cast<CGroupStack*>(top[0])) return {"no single stack"};
  for (CVisualOb* child : ChildrenOf(*top[0])) {
    std::string kind = "other";
    if (auto* bitmap = dynamic_cast<CMyBmpCtrl3*>(child))
      kind = "bitmap " + platform::Utf16ToUtf8(bitmap->FilenamePin().GetValue()) +
             (bitmap->latching ? " latching" : "");
    else if (dynamic_cast<CMySliderCtrl*>(child))
      kind = "track bar";
    else if (dynamic_cast<CMyButton*>(child))
      kind = "push button";
    else if (dynamic_cast<CMyEdit*>(child))
      kind = "read-out";
    built.push_back(kind + " @" + std::to_string(child->GetTabIndex()));
  }
  // Sorting makes the comparison independent of child order; the tab index in each string still
  // pins the keyboard order.
  std::sort(built.begin(), built.end());
  return built;
}

TEST_F(SliderTest, EachAppearanceBuildsItsFaceWithOrWithoutTheReadout) {
  struct Case {
    const char16_t* appearance;
    std::string face;  // empty: none
  } const cases[] = {
      {u"0", "track bar @1"},
      {u"1", "bitmap vslider_med @1"},
      {u"2", "bitmap hslider_med @1"},
      {u"3", "bitmap knob_med @1"},
      {u"4", "bitmap button @1"},
      {u"5", "bitmap button latching @1"},
      {u"6", "push button @1"},
      {u"7", "bitmap knob_sm @1"},
      {u"8", "bitmap button_sm @1"},
      {u"9", "bitmap button_sm latching @1"},
      {u"12", ""},
  };
  for (const char16_t* readout : {u"1", u"0"}) {
    slider.FindPlugByName(u"Show Readout")->SetDefault(readout);
    for (const Case& c : cases) {
      Look(c.appearance);
      // A fresh panel for each case keeps earlier faces out of the count.
      Box panel("panel", {0, 0, 200, 200});
      slider.BuildPanelView(&panel);
      std::vector<std::string> expected;
      if (!c.face.empty()) expected.push_back(c.face);
      // Compared as a string because two char16_t pointers would compare addresses. With look 12
      // and no read-out the expected list is empty, yet BuiltFaces still demands the stack itself.
      if (readout == std::u16string(u"1")) expected.push_back("read-out @2");
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(BuiltFaces(panel), expected)
          << "look " << slider.Appearance() << ", read-out " << slider.ShowsReadout();
    }
  }
}

TEST_F(SliderTest, ABitmapFaceFollowsTheNormalisedValueThroughThePatchAutomation) {
  Range(0.0f, 10.0f);
  Store(2.5f);
  Look(u"3");
  // Without the read-out the face is the stack's only child, which the [0][0] lookup below relies
  // on.
  slider.FindPlugByName(u"Show Readout")->SetDefault(u"0");
  PatchAutomationDecorator_ui decorator(&manager);
  auto* panel = new Box("panel", {0, 0, 200, 200});
  // The panel is placed under the decorator before the face is built, and the build is handed
  // nothing but the panel.
  decorator.SetChild(panel);
  slider.BuildPanelView(panel);
  auto* face = dynamic_cast<CMyBmpCtrl3*>(ChildrenOf(*ChildrenOf(*panel)[0])[0]);
  ASSERT_NE(face, nullptr);
  EXPECT_FLOAT_EQ(face->PositionPin().GetValue(), 0.25f);
  ASSERT_NE(decorator.GetPatchAutomator()->OutputOf(parameter->GetHandle(), 15), nullptr);
  Store(5.0f);
  EXPECT_FLOAT_EQ(face->PositionPin().GetValue(), 0.5f) << "a change from elsewhere arrives";
  const float position = 0.8f;
  // The pin takes the float's 4 raw bytes; position 0.8 in 0 to 10 must come back as a stored 8.
  face->PositionPin().SetFromRaw(&position, 4, 0);
  EXPECT_FLOAT_EQ(FloatField(*parameter, patch_field::kValue), 8.0f) << "the face writes back";
}

}  // namespace slider_test
}  // namespace
}  // namespace quillon::test
