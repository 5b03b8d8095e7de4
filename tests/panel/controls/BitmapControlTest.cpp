#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "document/skins/StoredSkins.h"
#include "panel/controls/bitmap/CMyBmpCtrl.h"
#include "panel/controls/bitmap/CMyBmpCtrl2.h"
#include "panel/skins/SkinManager.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/InputState.h"
#include "platform/gui/VirtualKeys.h"
#include "tests/panel/controls/AnimImageFixture.h"

namespace quillon::test {
namespace {
namespace bitmap_control_test {

using platform::RECT;

// A mapper standing for a parameter that takes every value and sends it straight back.
struct EchoMapper : control_mapper_bmc {
  void SetFromControl(float x) override {
    parameter = x;
    writes.push_back(x);
    if (Control()) Control()->SetPosition(x);
  }
  float GetForControl() override { return parameter; }
  std::u16string GetText() override { return u"level"; }
  float parameter = 0.0f;
  std::vector<float> writes;
};

using Layout = AnimLayout;

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {u"vslider", 0, 0, 10, 100, 1, 10, 90, {2, 0, 8, 4}},
      {u"hslider", 0, 1, 100, 10, 1, 10, 90, {0, 2, 4, 8}},
      {u"strip11", 1, 0, 4, 3, 11, 0, 0},
      {u"bar5", 3, -1, 4, 24, 2, 1, 4},
      {u"step4", 1, 4, 4, 3, 4, 0, 0},
      {u"single", 1, 4, 4, 3, 1, 0, 0},
      {u"button", 2, 2, 4, 3, 2, 0, 0},
      {u"rotary", 1, 3, 4, 3, 8, 0, 0},
      // Claims far more frames than its pixels hold.
      {u"short", 1, 0, 4, 3, 4, 0, 0, {}, 5, 50},
      {u"holes", 1, 3, 4, 3, 8, 0, 0, {}, 5, -1, true},
      // A handle range that starts before the image and segments past its end.
      {u"wildslider", 0, 0, 10, 20, 1, -3, 200, {2, 0, 8, 4}},
      {u"wildbar", 3, -1, 4, 24, 2, -7, 40, {}, 9},
  };
  return layouts;
}

struct BitmapControlTest : AnimImageTest {
  void SetUp() override {
    std::vector<StoredSkinImage> images;
    for (const Layout& l : Layouts()) images.push_back(AnimImage(l));
    ShowSkin(u"bitmaps", std::move(images));
  }
  CMyBmpCtrl* Control(std::u16string image, RECT rect = {0, 0, 100, 100}, float start = 0.0f) {
    auto mapper = std::make_unique<EchoMapper>();
    mapper->parameter = start;
    EchoMapper* raw = mapper.get();
    auto* control = new CMyBmpCtrl(std::move(image), std::move(mapper));
    mappers[control] = raw;
    window->AddOwnedChild(control);
    control->SetRect(rect);
    control->Show();
    return control;
  }

  std::map<CMyBmpCtrl*, EchoMapper*> mappers;
};

TEST_F(BitmapControlTest, OffsetFollowsTheImageTypeAtTheEndsTheMiddleAndBetweenFrames) {
  struct Case {
    std::u16string image;
    float value;
    std::int32_t offset;
  };
  const Case cases[] = {
      // Vertical slider, handle range (10, 90): 0 at the bottom end, 100 at the top.
      {u"vslider", 0, 90},
      {u"vslider", 100, 10},
      {u"vslider", 50, 50},
      // Horizontal: the other way round.
      {u"hslider", 0, 10},
      {u"hslider", 100, 90},
      {u"hslider", 25, 30},
      // 11 frames of height 3: (10 x v + 50) / 100.
      {u"strip11", 0, 0},
      {u"strip11", 4, 0},
      {u"strip11", 5, 3},
      {u"strip11", 96, 30},
      {u"strip11", 100, 30},
      {u"strip11", 150, 30},
      {u"strip11", -20, 0},
      // 5 segments from 1 at pitch 4: trunc(6 x v / 100) x 4.
      {u"bar5", 0, 0},
      {u"bar5", 50, 12},
      {u"bar5", 100, 24},
      {u"button", 50, 0},
      // A descriptor that claims 51 frames of a 4-frame image: the last real frame.
      {u"short", 100, 9}};
  for (const Case& c : cases) {
    CMyBmpCtrl* control = Control(c.image);
    control->SetPosition(c.value / 100.0f);
    EXPECT_EQ(control->FrameOffset(), c.offset)
        << std::string(c.image.begin(), c.image.end()) << " " << c.value;
    window->DeleteChild(control);
  }
}

TEST_F(BitmapControlTest, RotarySwitchPicksTheFrameOfItsPosition) {
  struct Case {
    float start, parameter;
    std::int32_t frame;
  };
  // 4 positions over three quarters of a turn on an 8-frame strip.
  for (Case c :
       {Case{0, 0, 0}, Case{0, 0.5f, 2}, Case{0, 1, 6}, Case{-0.25f, 0, 6}, Case{-0.25f, 1, 4}}) {
    CMyBmpCtrl* control = Control(u"rotary", {0, 0, 100, 100}, c.parameter);
    control->switchPositions = 4;
    control->switchStart = c.start;
    control->switchSweep = 0.75f;
    control->SetPosition(c.parameter);
    control->UpdateOffset();
    EXPECT_EQ(control->ComputeOffset(), c.frame * 3) << c.start << " " << c.parameter;
    window->DeleteChild(control);
  }
}

TEST_F(BitmapControlTest, PaintsTheFrameTheHandleAndTheLitSegments) {
  CMyBmpCtrl* strip = Control(u"strip11", {10, 10, 14, 13}, 0.5f);
  CMyBmpCtrl* slider = Control(u"vslider", {50, 0, 60, 100}, 0.5f);
  CMyBmpCtrl* bar = Control(u"bar5", {100, 0, 104, 24}, 0.5f);
  EXPECT_EQ(PixelAt(11, 11), 6u);  // frame 5
  // The handle (rows 0..3 of the image, colour 1) sits at rows 50..53 over the background.
  EXPECT_EQ(PixelAt(53, 50), 1u);
  EXPECT_EQ(PixelAt(53, 53), 1u);
  // 12 lit pixels (frame 1, colour 1) at the bottom, the unlit frame (colour 2) above.
  EXPECT_EQ(PixelAt(101, 23), 1u);
  EXPECT_EQ(PixelAt(101, 12), 1u);
  EXPECT_EQ(PixelAt(101, 11), 2u);
  // Out of range values draw the end frames, inside the image.
  strip->SetPosition(7.0f);
  bar->SetPosition(-3.0f);
  EXPECT_EQ(PixelAt(11, 11), 11u);
  EXPECT_EQ(PixelAt(101, 23), 2u);
  (void)slider;
}

TEST_F(BitmapControlTest, LayoutsThatOverstateTheImageDrawInsideItsPixels) {
  // Frame 3 of 4 for a descriptor claiming 51 frames; a handle cut at the top; bar graphs lit
  // beyond the frame or less than nothing. The sanitizers watch every blit.
  CMyBmpCtrl* shortStrip = Control(u"short", {0, 0, 4, 3}, 1.0f);
  CMyBmpCtrl* slider = Control(u"wildslider", {20, 0, 30, 20}, 1.0f);
  CMyBmpCtrl* bar = Control(u"wildbar", {40, 0, 44, 24}, 1.0f);
  EXPECT_EQ(PixelAt(1, 1), 4u);
  EXPECT_EQ(slider->FrameOffset(), -3);
  EXPECT_EQ(bar->FrameOffset(), -7 - 1 + 10 * 40);
  EXPECT_EQ(PixelAt(41, 0), 1u);  // lit to the top, no further
  bar->SetPosition(0.0f);
  EXPECT_EQ(bar->FrameOffset(), -8);
  EXPECT_EQ(PixelAt(41, 23), 2u);  // nothing lit
  (void)shortStrip;
}

TEST_F(BitmapControlTest, StraightDragsMoveHalfAUnitPerPixelAndATenthWithControl) {
  CMyBmpCtrl* vertical = Control(u"vslider", {0, 0, 10, 100}, 0.5f);
  Press(5, 50);
  Drag(5, 40);
  EXPECT_FLOAT_EQ(vertical->Value(), 55.0f);
  modifiers = platform::kModControl;
  Drag(5, 30);
  EXPECT_FLOAT_EQ(vertical->Value(), 56.0f);
  modifiers = 0;
  // Far outside the window: clamped at the end.
  Drag(5, -5000);
  EXPECT_FLOAT_EQ(vertical->Value(), 100.0f);
  EXPECT_EQ(mappers[vertical]->writes.back(), 1.0f);
  Release(5, -5000);
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
  Drag(5, 90);  // no capture: nothing moves
  EXPECT_FLOAT_EQ(vertical->Value(), 100.0f);

  CMyBmpCtrl* horizontal = Control(u"hslider", {100, 0, 200, 10}, 0.5f);
  Press(150, 5);
  Drag(140, 5);
  EXPECT_FLOAT_EQ(horizontal->Value(), 45.0f);
  Release(140, 5);
}

TEST_F(BitmapControlTest, RotaryDragTurnsTwentyUnitsPerRadianAndDragsStraightNearTheCentreLine) {
  for (std::uint32_t mods : {0u, platform::kModControl}) {
    modifiers = mods;
    CMyBmpCtrl* knob = Control(u"rotary", {0, 0, 100, 100}, 0.3f);
    // A circle of radius 100 around the centre (50, 50): full reach all the way.
    auto at = [](double a) {
      return platform::POINT{50 + static_cast<std::int32_t>(std::lround(100 * std::cos(a))),
                             50 + static_cast<std::int32_t>(std::lround(100 * std::sin(a)))};
    };
    // Pressed inside, then out to the circle along the same ray (no turn, no vertical move).
    Press(95, 50);
    Drag(at(0).x, at(0).y);
    for (int i = 1; i <= 10; ++i) Drag(at(0.1 * i).x, at(0.1 * i).y);
    Release(at(1.0).x, at(1.0).y);
    const platform::POINT end = at(1.0);
    const double angle = std::atan2(end.y - 50, end.x - 50);
    // Control does not slow turning.
    EXPECT_NEAR(knob->Value(), 30 + 20 * angle, 1e-3) << mods;

    // Straight up on the centre line: one unit per pixel, a tenth with Control.
    knob->SetPosition(0.3f);
    Press(50, 80);
    for (int y = 79; y >= 70; --y) Drag(50, y);
    Release(50, 70);
    EXPECT_NEAR(knob->Value(), mods ? 31.0f : 40.0f, 1e-4) << mods;
    window->DeleteChild(knob);
  }
}

TEST_F(BitmapControlTest, LatchingButtonsToggleAndMomentaryButtonsFollowThePress) {
  CMyBmpCtrl* latching = Control(u"button", {0, 0, 10, 10});
  latching->latching = true;
  Press(5, 5);
  EXPECT_EQ(latching->Value(), 100.0f);
  Release(5, 5);
  EXPECT_EQ(latching->Value(), 100.0f);
  Press(5, 5);
  Release(5, 5);
  EXPECT_EQ(latching->Value(), 0.0f);

  CMyBmpCtrl* momentary = Control(u"button", {20, 0, 30, 10});
  Press(25, 5);
  EXPECT_EQ(momentary->Value(), 100.0f);
  Release(25, 5);
  EXPECT_EQ(momentary->Value(), 0.0f);
  Panel().focusOwner = momentary;
  window->WmKeyDown(platform::vk::kSpace, 1, 0);
  EXPECT_EQ(momentary->Value(), 100.0f);
  window->WmKeyUp(platform::vk::kSpace, 1, 0);
  EXPECT_EQ(momentary->Value(), 0.0f);
  // A press whose capture is lost (the window cancels it) ends like a release.
  Press(25, 5);
  window->CancelCapture();
  EXPECT_EQ(momentary->Value(), 0.0f);
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
  EXPECT_EQ(mappers[momentary]->writes, (std::vector<float>{1, 0, 1, 0, 1, 0}));
  Panel().focusOwner = nullptr;
}

TEST_F(BitmapControlTest, SteppingAdvancesToTheNextFrameAndWrapsButNeverWithOneFrame) {
  CMyBmpCtrl* step = Control(u"step4", {0, 0, 10, 10});
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    Press(5, 5);
    Release(5, 5);
    seen.push_back(step->Value());
  }
  EXPECT_EQ(seen, (std::vector<float>{33, 66, 100, 0}));
  // Arrow keys do nothing on a stepping image.
  Panel().focusOwner = step;
  window->WmKeyDown(platform::vk::kUp, 1, 0);
  EXPECT_EQ(step->Value(), 0.0f);
  Panel().focusOwner = nullptr;

  CMyBmpCtrl* single = Control(u"single", {20, 0, 30, 10}, 0.4f);
  Press(25, 5);
  Release(25, 5);
  EXPECT_FLOAT_EQ(single->Value(), 40.0f);
  EXPECT_TRUE(mappers[single]->writes.empty());
}

// A mapper whose parameter never answers: the frame offset never changes.
struct SilentMapper : control_mapper_bmc {
  void SetFromControl(float) override {}
};

TEST_F(BitmapControlTest, SteppingEndsAfterOneRoundWhenTheFrameNeverChanges) {
  auto* step = new CMyBmpCtrl(u"step4", std::make_unique<SilentMapper>());
  window->AddOwnedChild(step);
  step->SetRect({0, 0, 10, 10});
  step->Show();
  step->SetPosition(0.5f);  // 50: no frame value returns to it
  Press(5, 5);
  Release(5, 5);
  // 100, 0, 33, 66: the four frames once, then it stops.
  EXPECT_EQ(step->Value(), 66.0f);
}

TEST_F(BitmapControlTest, ArrowKeysStepByOneWithinTheRange) {
  CMyBmpCtrl* slider = Control(u"hslider", {0, 0, 100, 10}, 0.99f);
  Panel().focusOwner = slider;
  window->WmKeyDown(platform::vk::kUp, 1, 0);
  EXPECT_FLOAT_EQ(slider->Value(), 100.0f);
  window->WmKeyDown(platform::vk::kRight, 1, 0);
  EXPECT_FLOAT_EQ(slider->Value(), 100.0f);
  window->WmKeyDown(platform::vk::kLeft, 1, 0);
  window->WmKeyDown(platform::vk::kDown, 1, 0);
  EXPECT_FLOAT_EQ(slider->Value(), 98.0f);
  Panel().focusOwner = nullptr;
}

TEST_F(BitmapControlTest, ReadOnlyControlIgnoresPressesButFollowsTheParameter) {
  CMyBmpCtrl* led = Control(u"button", {0, 0, 10, 10});
  led->latching = true;
  led->SetFlags(vflag::kReadOnly, true);
  Press(5, 5);
  Release(5, 5);
  EXPECT_EQ(led->Value(), 0.0f);
  EXPECT_TRUE(mappers[led]->writes.empty());
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
  CMyBmpCtrl* meter = Control(u"strip11", {20, 0, 24, 3});
  meter->SetFlags(vflag::kReadOnly, true);
  meter->SetPosition(1.0f);
  EXPECT_EQ(meter->FrameOffset(), 30);
  EXPECT_EQ(meter->GetHintText(), u"level");
}

TEST_F(BitmapControlTest, MissingImageStaysHiddenAt20x20) {
  CMyBmpCtrl* missing = Control(u"no such image", {0, 0, 50, 50}, 0.5f);
  EXPECT_FALSE(missing->TestFlags(vflag::kVisible));
  EXPECT_EQ(missing->CalcSize(500, 500), (VisualSize{20, 20}));
  EXPECT_EQ(missing->ComputeOffset(), 0);
  Press(5, 5);  // lands on nothing
  EXPECT_TRUE(mappers[missing]->writes.empty());
  EXPECT_EQ(PixelAt(5, 5), 0u);
  // A hidden control keeps a value without writing it.
  missing->MoveTo(70.0f);
  EXPECT_TRUE(mappers[missing]->writes.empty());
  EXPECT_EQ(Control(u"strip11")->CalcSize(500, 500), (VisualSize{4, 3}));
}

// The feature-held form, positions 0..1.
struct FeatureBitmapTest : BitmapControlTest {
  CMyBmpCtrl2* Control2(std::u16string image, RECT rect, float start = 0.0f) {
    auto* control = new CMyBmpCtrl2;
    control->filename.SetValue(std::move(image), nullptr);
    control->animationPosition.SetValue(start, nullptr);
    window->AddOwnedChild(control);
    control->SetRect(rect);
    control->Show();
    return control;
  }
};

TEST_F(FeatureBitmapTest, DescribesItsFeaturesAndCountsTheFramesItLoads) {
  CMyBmpCtrl2 control;
  const std::pair<std::u16string, std::int32_t> expected[] = {
      {u"Animation Position", 6}, {u"Filename", 1}, {u"Mouse Down", 4}, {u"Frame Count", 8}};
  for (std::int32_t i = 0; i < 4; ++i) {
    FeatureDescription d;
    ASSERT_TRUE(control.DescribeFeature(i, d));
    EXPECT_EQ(d.name, expected[i].first);
    EXPECT_EQ(d.datatype, expected[i].second);
  }
  FeatureDescription past;
  EXPECT_FALSE(control.DescribeFeature(4, past));

  CMyBmpCtrl2* strip = Control2(u"strip11", {0, 0, 4, 3});
  EXPECT_EQ(strip->frameCount.GetValue(), 11);
  strip->filename.SetValue(u"step4", nullptr);
  EXPECT_EQ(strip->frameCount.GetValue(), 4);
  strip->filename.SetValue(u"nothing here", nullptr);
  EXPECT_EQ(strip->frameCount.GetValue(), 0);
  EXPECT_EQ(strip->CalcSize(100, 100), (VisualSize{20, 20}));
}

TEST_F(FeatureBitmapTest, OffsetsRoundToTheNearestFrameAndClampOutsideValues) {
  struct Case {
    std::u16string image;
    float position;
    std::int32_t offset;
  };
  const float nan = std::nanf("");
  for (const Case& c :
       {Case{u"strip11", 0, 0}, Case{u"strip11", 0.04f, 0}, Case{u"strip11", 0.05f, 3},
        Case{u"strip11", 1, 30}, Case{u"strip11", 7, 30}, Case{u"strip11", nan, 0},
        Case{u"bar5", 0.5f, 12}, Case{u"bar5", 1, 24}}) {
    CMyBmpCtrl2* control = Control2(c.image, {0, 0, 10, 30}, 0.3f);
    control->animationPosition.SetValue(c.position, nullptr);
    EXPECT_EQ(control->FrameOffset(), c.offset) << c.position;
    window->DeleteChild(control);
  }
}

TEST_F(FeatureBitmapTest, DragsKeysButtonsAndSteppingMoveThePosition) {
  CMyBmpCtrl2* knob = Control2(u"rotary", {0, 0, 100, 100}, 0.3f);
  for (std::uint32_t mods : {0u, platform::kModControl}) {
    modifiers = mods;
    knob->animationPosition.SetValue(0.3f, nullptr);
    // Straight on its own handlers: only the small frame itself takes window presses.
    knob->OnLButtonDown(0, 50, 80);
    EXPECT_TRUE(knob->mouseDown.GetValue());
    for (int y = 79; y >= 70; --y) knob->OnMouseMove(0, 50, y);
    knob->OnLButtonUp(0, 50, 70);
    EXPECT_FALSE(knob->mouseDown.GetValue());
    EXPECT_NEAR(knob->animationPosition.GetValue(), mods ? 0.31f : 0.4f, 1e-5) << mods;
  }
  modifiers = 0;
  Panel().focusOwner = knob;
  window->WmKeyDown(platform::vk::kDown, 1, 0);
  EXPECT_NEAR(knob->Position(), 0.30f, 1e-5);
  Panel().focusOwner = nullptr;

  CMyBmpCtrl2* button = Control2(u"button", {150, 0, 160, 10});
  button->OnLButtonDown(0, 5, 5);
  EXPECT_EQ(button->animationPosition.GetValue(), 1.0f);
  button->OnLButtonUp(0, 5, 5);
  EXPECT_EQ(button->animationPosition.GetValue(), 0.0f);

  CMyBmpCtrl2* step = Control2(u"step4", {200, 0, 204, 3});
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    Press(201, 1);
    Release(201, 1);
    seen.push_back(step->Position());
  }
  EXPECT_THAT(seen, ::testing::ElementsAre(::testing::FloatEq(1.0f / 3),
                                           ::testing::FloatEq(2.0f / 3), 1.0f, 0.0f));
  CMyBmpCtrl2* single = Control2(u"single", {250, 0, 254, 3}, 0.4f);
  Press(251, 1);
  Release(251, 1);
  EXPECT_FLOAT_EQ(single->Position(), 0.4f);
}

TEST_F(FeatureBitmapTest, HitsOnlyVisiblePixelsAndPaintsAPlaceholderWithoutAnImage) {
  CMyBmpCtrl2* holes = Control2(u"holes", {0, 0, 10, 10});
  EXPECT_FALSE(holes->HitTest({0, 1}));  // transparent column
  EXPECT_TRUE(holes->HitTest({1, 1}));
  EXPECT_FALSE(holes->HitTest({5, 1}));  // beside the frame
  CMyBmpCtrl2* missing = Control2(u"", {100, 100, 140, 130});
  EXPECT_TRUE(missing->HitTest({30, 20}));
  EXPECT_EQ(PixelAt(139, 129), 0x7D7D7Du);  // the outline
  EXPECT_EQ(PixelAt(101, 101), 0xFFFFFFu);  // the marker's paper
  EXPECT_EQ(PixelAt(130, 120), 0u);
}

}  // namespace bitmap_control_test
}  // namespace
}  // namespace quillon::test
