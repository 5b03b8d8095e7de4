/*
 * Drives the image controls in a window as a user and a wire would, and checks the position, frame
 * offset and painted pixels that come of it. The pictures of Layouts() and a mask go into one skin
 * in SetUp, and Make builds a control on one of them by name. A Recorder joined with Follow stands
 * for the module upstream: it feeds a pin and notes what is written back. Presses go to whatever
 * lies under the mouse, so tests that click several controls in one place delete each before
 * making the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "document/skins/StoredSkins.h"
#include "panel/controls/bitmap/BitmapFace.h"
#include "panel/controls/image/CMyBmpCtrl3.h"
#include "panel/controls/image/CMyBmpCtrl3Joystick.h"
#include "panel/controls/image/CMyBmpCtrl3Tinted.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/skins/SkinManager.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/InputState.h"
#include "platform/gui/VirtualKeys.h"
#include "registry/InterfaceObject.h"
#include "registry/ModuleFactory.h"
#include "tests/panel/controls/AnimImageFixture.h"
#include "tests/support/ImageFiles.h"

namespace quillon::test {
namespace {
namespace image_module_test {

using platform::RECT;

using Layout = AnimLayout;

// An 8-bit mask of two 4 x 3 frames: the first fully covered, the second empty.
StoredSkinImage Mask() {
  PngPicture png;
  png.width = 4;
  png.height = 6;
  for (int i = 0; i < 24; ++i) png.samples.push_back(i < 12 ? 255 : 0);
  StoredSkinImage image;
  image.name = u"mask";
  image.kind = skins::kCoverageKind;
  image.width = 4;
  image.height = 6;
  image.bytes = EncodePng(png);
  image.layout = {5, 3, 0, 0, 0, 0, 0, 0, 4, 3, 1, 1};
  return image;
}

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {u"strip8", 1, 0, 4, 3, 8},
      {u"strip10", 1, 3, 6, 5, 10, 0, 0, {}, 5, -1, false, {1, 2, 3, 4}},
      {u"vslider", 0, 0, 10, 100, 1, 10, 90, {2, 0, 8, 4}},
      {u"hslider", 0, 1, 100, 10, 1, 10, 90, {0, 2, 4, 8}},
      {u"bar5", 3, -1, 4, 24, 2, 1, 4},
      {u"step4", 1, 4, 4, 3, 4},
      {u"single", 1, 4, 4, 3, 1},
      {u"button", 1, 2, 4, 3, 2},
      {u"rotary", 1, 3, 100, 100, 2},
      {u"buttontype", 2, 2, 4, 3, 2},
      {u"knob20", 1, 0, 20, 20, 2, 0, 0, {}, 5, -1, false, {1, 0, 2, 0}},
      // Descriptors that claim more than the pixels hold.
      {u"short", 1, 0, 4, 3, 4, 0, 0, {}, 5, 50},
      {u"wildslider", 0, 0, 10, 20, 1, -3, 200, {2, 0, 8, 4}},
      {u"wildbar", 3, -1, 4, 24, 2, -7, 40, {}, 9},
  };
  return layouts;
}

// Makes `in` follow `out` instead of its own default value.
template <class T>
void Follow(GuiPinIn<T>& in, GuiPinOut<T>& out) {
  // A pin starts out observing its own default value. It is taken off that first, so that the
  // output alone feeds it afterwards.
  in.GetFeature()->RemoveObserver(&in);
  ASSERT_TRUE(in.Attach(&out));
}

// Every value written into an output pin, in order.
template <class T>
struct Recorder {
  // The delegate keeps the address of this object, so a Recorder must stay where it was made: a
  // copy would leave updates going into the old one.
  Recorder() {
    out.AddDelegate(new GuiPinUpdateDelegate_A([this] { values.push_back(out.GetValue()); }));
  }
  GuiPinOut<T> out;
  std::vector<T> values;
};

struct ImageModuleTest : AnimImageTest {
  void SetUp() override {
    std::vector<StoredSkinImage> images;
    for (const Layout& l : Layouts()) images.push_back(AnimImage(l));
    images.push_back(Mask());
    ShowSkin(u"images", std::move(images));
  }
  // The name is set before the control joins the window, so the default image is replaced before
  // anything is shown. The window owns the control, and the pointer returned is good until
  // DeleteChild.
  template <class Control = CMyBmpCtrl3>
  Control* Make(std::u16string image, RECT rect = {0, 0, 100, 100}) {
    auto* control = new Control();
    control->FilenamePin().SetFromText(image);
    window->AddOwnedChild(control);
    control->SetRect(rect);
    control->Show();
    return control;
  }
};

TEST_F(ImageModuleTest, DamagedImagesAndDragsThatLeaveOrLoseTheCaptureStayInBounds) {
  // Positions past the ends on images whose descriptors overstate them: the offsets stay inside
  // the pixels and painting reads nothing outside them (the sanitizers watch).
  for (const char16_t* name : {u"short", u"wildslider", u"wildbar"}) {
    CMyBmpCtrl3* control = Make(name, {0, 0, 40, 40});
    for (const char16_t* p : {u"-1e30", u"0", u"0.5", u"1", u"1e30", u"inf", u"nan"}) {
      control->PositionPin().SetFromText(p);
      const skins::CAnimBitmap& image = *control->Image();
      EXPECT_LE(image.lastFrame, 3);
      // For a strip the offset is the row its frame starts at, so the highest allowed one is the
      // image height less one frame. For sliders it is the place of the handle in the control, and
      // this limit does not apply.
      if (image.type == 1) {
        EXPECT_LE(control->FrameOffset(), image.Height() - image.frameSize.y);
      }
      // The pixel's value does not matter; asking for it makes the control paint at this position.
      PixelAt(1, 1);
    }
    window->DeleteChild(control);
  }
  // The last real frame of the short strip.
  CMyBmpCtrl3* strip = Make(u"short", {0, 0, 4, 3});
  strip->PositionPin().SetFromText(u"1");
  EXPECT_EQ(PixelAt(1, 1), 4u);

  // A drag far outside the window ends at the ends.
  Press(1, 1);
  Drag(1, -5000);
  EXPECT_EQ(strip->Position(), 1.0f);
  Drag(1, 90000);
  EXPECT_EQ(strip->Position(), 0.0f);
  Release(1, 90000);
  EXPECT_FALSE(strip->MouseDownIn().GetValue());

  // Another object takes the capture mid-drag: the knob stops following the mouse.
  Press(1, 1);
  // The strip stands at 0 when the capture is taken away. The drag upwards would raise it, so a
  // position still at 0 shows that it no longer listens.
  CMyBmpCtrl3* other = Make(u"strip8", {50, 50, 54, 53});
  other->SetCapture();
  Drag(1, -100);
  Release(1, -100);
  EXPECT_EQ(strip->Position(), 0.0f);
  // The capture is shared by the controls, not held by each for itself, so it has to be given back
  // before anything else is pressed.
  other->ReleaseCapture();
}

TEST(ImageModuleRegistration, EachTypeMakesItsControlWithThePinsItsProjectsStore) {
  struct Case {
    const char16_t* id;
    std::int32_t pinCount;
    const char16_t* filename;
  };
  for (const Case c : {Case{u"Image2", 9, u"knob_sm"}, Case{u"ImageJoystick", 11, u"joystick_knob"},
                       Case{u"ImageTinted", 15, u"knob_sm"}}) {
    Module_Info* type = ModuleFactory::Instance().FindInfo(c.id);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->GetGuiFactory(), nullptr);
    std::unique_ptr<CVisualOb> made(type->GetGuiFactory()(*type));
    auto* image = dynamic_cast<CMyBmpCtrl3*>(made.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->PinCount(), c.pinCount);
    // No plug at the index after the last: the registered type has no more pins than the control.
    EXPECT_EQ(type->FindGuiPlug(c.pinCount), nullptr);
    for (std::int32_t i = 0; i < c.pinCount; ++i) {
      InterfaceObject* plug = type->FindGuiPlug(i);
      ASSERT_NE(plug, nullptr) << i;
      EXPECT_EQ(plug->GetDatatype(), image->FindPin(i)->GetDatatype()) << i;
      EXPECT_EQ(plug->GetDirection(), image->FindPin(i)->GetDirection()) << i;
    }
    EXPECT_EQ(type->FindGuiPlug(image_pin::kFilename)->DefaultRef(), c.filename);
    EXPECT_EQ(type->FindGuiPlug(image_pin::kFilename)->MetadataRef(), u"bmp");
    EXPECT_TRUE(type->FindGuiPlug(image_pin::kMouseDownOut)->GetFlags().Has(PinFlag::isPrivate));
    EXPECT_EQ(image->FilenamePin().GetValue(), c.filename);
  }
  auto* tinted = ModuleFactory::Instance().FindInfo(u"ImageTinted");
  EXPECT_EQ(tinted->FindGuiPlug(image_pin::kSaturationIn)->DefaultRef(), u"1");
  EXPECT_EQ(tinted->FindGuiPlug(image_pin::kHueOut)->NameRef(), u"Hue");
}

TEST_F(ImageModuleTest, PositionPicksTheFrameOrHandleOfEachImageTypeRounded) {
  struct Case {
    std::u16string image;
    float position;
    std::int32_t offset;
  };
  // 0.07 and 0.08 lie on both sides of the first change of frame: 7 x 0.07 = 0.49 rounds to frame
  // 0, 7 x 0.08 = 0.56 to frame 1, which starts at row 3. For the vertical slider 90 - 80 x 0.506
  // = 49.52 rounds to 50.
  const Case cases[] = {
      // 8 frames of height 3: round(7 x p).
      {u"strip8", 0, 0},
      {u"strip8", 0.07f, 0},
      {u"strip8", 0.08f, 3},
      {u"strip8", 1, 21},
      // Handle range (10, 90): vertical from the bottom end, horizontal from the left.
      {u"vslider", 0, 90},
      {u"vslider", 1, 10},
      {u"vslider", 0.506f, 50},
      {u"hslider", 0.25f, 30},
      // 5 segments from 1 at pitch 4: round(6 x p) x 4.
      {u"bar5", 0, 0},
      {u"bar5", 0.5f, 12},
      {u"bar5", 0.59f, 16},
      {u"bar5", 1, 24},
      {u"buttontype", 0.5f, 0},
      // Outside 0..1 and not a number.
      {u"strip8", 7, 21},
      {u"strip8", -3, 0},
      {u"strip8", std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    Recorder<float> upstream;
    CMyBmpCtrl3* control = Make(c.image);
    Follow(control->PositionPin(), upstream.out);
    upstream.out.SetValue(c.position, nullptr);
    EXPECT_EQ(control->FrameOffset(), c.offset)
        << std::string(c.image.begin(), c.image.end()) << " " << c.position;
    // The control goes before upstream leaves its scope, so no pin is left observing a value that
    // is gone.
    window->DeleteChild(control);
  }
}

TEST_F(ImageModuleTest, PaintsTheFrameOfItsPositionAndAPlaceholderWithoutImage) {
  CMyBmpCtrl3* knob = Make(u"strip8", {0, 0, 4, 3});
  Recorder<float> upstream;
  Follow(knob->PositionPin(), upstream.out);
  // round(7 x 3/7) = 3 is the fourth frame, and the pixel checked reads one more than the frame
  // number, hence the 4.
  upstream.out.SetValue(3.0f / 7.0f, nullptr);
  EXPECT_EQ(PixelAt(1, 1), 4u);
  CMyBmpCtrl3* missing = Make(u"nothing", {50, 50, 90, 90});
  EXPECT_EQ(missing->GetRect(), (RECT{50, 50, 90, 90}));
  EXPECT_EQ(PixelAt(89, 70), 0x7D7D7Du);  // the outline
  EXPECT_EQ(missing->CalcSize(500, 500), (VisualSize{20, 20}));
}

TEST_F(ImageModuleTest, LoadingWritesTheFrameCountToBothPinsAndSizesTheControl) {
  Recorder<std::int32_t> countIn;
  auto* control = new CMyBmpCtrl3();
  Follow(control->FrameCountIn(), countIn.out);
  GuiPinIn<std::int32_t> countOut;
  ASSERT_TRUE(countOut.Attach(&control->FrameCountOut()));
  window->AddOwnedChild(control);
  control->SetRect({10, 20, 110, 120});
  control->Show();
  // The default "knob_sm" is not in this skin: the plug-in's own, of 32 frames, stands in.
  ASSERT_NE(control->Image(), nullptr);
  EXPECT_EQ(countOut.GetValue(), 32);
  // Renamed while visible: loaded, counted, sized to the padded frame (6 + 3) x (5 + 7).
  control->FilenamePin().SetValue(u"strip10");
  control->FilenamePin().OnValueChanged();
  ASSERT_NE(control->Image(), nullptr);
  EXPECT_EQ(countOut.GetValue(), 10);
  EXPECT_EQ(countIn.out.GetValue(), 10);
  // The top left corner stays at (10, 20), so the padded size 9 x 12 gives (19, 32). The frame
  // itself is drawn 1 to the right and 3 down, after the left and top padding.
  EXPECT_EQ(control->GetRect(), (RECT{10, 20, 19, 32}));
  EXPECT_EQ(control->CalcSize(500, 500), (VisualSize{9, 12}));
  EXPECT_EQ(control->GetDrawOrigin(), (platform::POINT{1, 3}));
}

TEST_F(ImageModuleTest, MouseDownHoldsFromAPressThatTookTheCaptureToItsRelease) {
  struct Case {
    std::u16string image;
    bool readOnly;
    bool afterRelease;  // a release without the capture leaves the pins as they are
  };
  for (const Case& c : {Case{u"strip8", false, false}, Case{u"strip8", true, true},
                        Case{u"nothing", false, true}}) {
    CMyBmpCtrl3* control = Make(c.image, {0, 0, 4, 3});
    control->SetFlags(vflag::kReadOnly, c.readOnly);
    GuiPinIn<bool> watcher;
    ASSERT_TRUE(watcher.Attach(&control->MouseDownOut()));
    Press(1, 1);
    EXPECT_TRUE(watcher.GetValue());
    EXPECT_TRUE(control->MouseDownIn().GetValue());
    // Of these three the control that is writable and has an image takes the capture. Without it
    // the release goes by unnoticed, and both pins stay true.
    EXPECT_EQ(CVisualOb::CaptureOwner() == control, !c.readOnly && c.image == u"strip8");
    Release(1, 1);
    EXPECT_EQ(watcher.GetValue(), c.afterRelease);
    EXPECT_EQ(control->MouseDownIn().GetValue(), c.afterRelease);
    EXPECT_EQ(control->Position(), 0.0f);
    window->DeleteChild(control);
  }
}

TEST_F(ImageModuleTest, DragsMoveThePositionPinByTheImagesResponse) {
  struct Case {
    std::u16string image;
    std::int32_t dx, dy;
    std::uint32_t modifiers;
    float position;
  };
  const Case cases[] = {
      {u"strip8", 0, -40, 0, 0.2f},  // vertical: 0.005 a pixel upwards
      {u"strip8", 0, -40, platform::kModControl, 0.04f},
      {u"strip8", 0, 40, 0, 0.0f},      // clamped
      {u"hslider", 30, 0, 0, 0.15f},    // horizontal
      {u"strip8", 0, -400, 0, 1.0f},    // clamped at the top
      {u"button", 0, -40, 0, 1.0f},     // the press toggled; the drag does nothing
      {u"step4", 0, -40, 0, 1.0f / 3},  // the press stepped; the drag does nothing
  };
  for (const Case& c : cases) {
    Recorder<float> upstream;
    CMyBmpCtrl3* control = Make(c.image, {0, 0, 100, 100});
    // The checks come after the release, when a button that does not latch would be back at 0.
    control->latching = true;
    Follow(control->PositionPin(), upstream.out);
    modifiers = c.modifiers;
    // Inside the first frame; the drag may leave the control, the capture holds.
    Press(1, 1);
    // The way is split in two, which also shows that the moves add up: 20 and 20 pixels up give 40
    // x 0.005 = 0.2, and with Ctrl 40 x 0.001 = 0.04.
    Drag(1 + c.dx / 2, 1 + c.dy / 2);
    Drag(1 + c.dx, 1 + c.dy);
    Release(1 + c.dx, 1 + c.dy);
    EXPECT_NEAR(control->Position(), c.position, 1e-5f)
        << std::string(c.image.begin(), c.image.end());
    EXPECT_NEAR(upstream.out.GetValue(), c.position, 1e-5f);
    window->DeleteChild(control);
  }
}

TEST_F(ImageModuleTest, RotaryDragTurnsTwentyUnitsARadianAndCtrlSlowsTurningToo) {
  float unheld = 0.0f;
  for (std::uint32_t held : {0u, platform::kModControl}) {
    CMyBmpCtrl3* control = Make(u"rotary", {0, 0, 100, 100});
    modifiers = held;
    // A quarter turn at full reach around the centre (50, 50), in small steps.
    Press(99, 50);
    float expected = 0.0f, vote = 0.0f;
    platform::POINT previous{99, 50};
    // Sixteen steps of about 5.6 degrees. Window y grows downwards, so the growing angle runs
    // clockwise on screen, from the right of the centre to the bottom (50, 100).
    for (int step = 1; step <= 16; ++step) {
      const double a = std::numbers::pi / 2 * step / 16;
      // The mouse moves in whole pixels, so the expected turn is worked out from the rounded
      // points and not from the angle itself.
      const platform::POINT p{50 + static_cast<std::int32_t>(std::lround(50 * std::cos(a))),
                              50 + static_cast<std::int32_t>(std::lround(50 * std::sin(a)))};
      const double turn =
          std::atan2(p.y - 50.0, p.x - 50.0) - std::atan2(previous.y - 50.0, previous.x - 50.0);
      // Reach grows with the distance from the centre, |dx| + |dy|: (85, 85) gives 2 x 70 / 200 =
      // 0.7, (50, 100) gives 0.5. The same turn near the centre counts for less.
      const float reach = std::min(1.0f, 2.0f * (std::abs(p.x - 50) + std::abs(p.y - 50)) / 200.0f);
      const float f = reach * 20.0f * static_cast<float>(turn);
      // 1 on the vertical line through the centre and 0 from 10 pixels beside it on, so an up or
      // down movement competes with the turn only in that narrow band.
      const float weight = std::max(0.0f, 1.0f - std::min(std::abs(p.x - 50.0f), 10.0f) * 0.1f);
      // The vote is a running balance between turning and moving straight up or down. Each step
      // keeps nine tenths and adds or takes 0.1, so one contrary step need not switch over: 0.5
      // falls to 0.35 and still means turning.
      vote = std::fabs(f) > std::fabs(static_cast<float>(p.y - previous.y) * weight)
                 ? vote * 0.9f + 0.1f
                 : vote * 0.9f - 0.1f;
      // Straight movement counts pixels upwards, hence the minus sign; a unit of either kind is
      // worth 0.01 of the range, or 0.001 with Ctrl.
      const float delta = vote > 0 ? f : -static_cast<float>(p.y - previous.y);
      expected = std::clamp(expected + delta * (held ? 0.1f : 1.0f) * 0.01f, 0.0f, 1.0f);
      Drag(p.x, p.y);
      previous = p;
    }
    Release(previous.x, previous.y);
    EXPECT_NEAR(control->Position(), expected, 1e-4f);
    // Turning clockwise on screen raises it, held Ctrl by a tenth as much; the quarter turn
    // along the circle (reach 1 at the axes, 0.71 between them) gives about 0.2.
    if (held)
      EXPECT_NEAR(control->Position(), unheld / 10, 1e-5f);
    else
      unheld = control->Position();
    EXPECT_GT(control->Position(), held ? 0.015f : 0.15f);
    window->DeleteChild(control);
  }
}

TEST_F(ImageModuleTest, ButtonsLatchOrReturnAndStepsWrapButASingleFrameNeverSteps) {
  CMyBmpCtrl3* momentary = Make(u"button", {0, 0, 4, 3});
  Press(1, 1);
  EXPECT_EQ(momentary->Position(), 1.0f);
  Release(1, 1);
  EXPECT_EQ(momentary->Position(), 0.0f);
  momentary->OnKeyDown(platform::vk::kSpace, 1, 0);
  EXPECT_EQ(momentary->Position(), 1.0f);
  momentary->OnKeyUp(platform::vk::kSpace, 1, 0);
  EXPECT_EQ(momentary->Position(), 0.0f);
  window->DeleteChild(momentary);

  CMyBmpCtrl3* latching = Make(u"button", {0, 0, 4, 3});
  latching->latching = true;
  for (float expected : {1.0f, 0.0f, 1.0f}) {
    Press(1, 1);
    Release(1, 1);
    EXPECT_EQ(latching->Position(), expected);
  }
  window->DeleteChild(latching);

  CMyBmpCtrl3* stepping = Make(u"step4", {0, 0, 4, 3});
  // Four frames lie a third apart; a press at the last one goes back to 0.
  for (float expected : {1.0f / 3, 2.0f / 3, 1.0f, 0.0f}) {
    Press(1, 1);
    Release(1, 1);
    EXPECT_NEAR(stepping->Position(), expected, 1e-6f);
  }
  window->DeleteChild(stepping);

  Recorder<float> upstream;
  CMyBmpCtrl3* single = Make(u"single", {0, 0, 4, 3});
  Follow(single->PositionPin(), upstream.out);
  upstream.out.SetValue(0.5f, nullptr);
  // The 0.5 written above was recorded as well, so the record is emptied first; if it is still
  // empty after the click, nothing was written, not even the same value.
  upstream.values.clear();
  Press(1, 1);
  Release(1, 1);
  EXPECT_EQ(single->Position(), 0.5f);
  EXPECT_TRUE(upstream.values.empty());
}

TEST_F(ImageModuleTest, ArrowKeysStepAHundredthAndStopAtTheEnds) {
  CMyBmpCtrl3* control = Make(u"hslider", {0, 0, 100, 10});
  for (int i = 0; i < 3; ++i) control->OnKeyDown(platform::vk::kUp, 1, 0);
  EXPECT_NEAR(control->Position(), 0.03f, 1e-6f);
  control->OnKeyDown(platform::vk::kLeft, 1, 0);
  EXPECT_NEAR(control->Position(), 0.02f, 1e-6f);
  for (int i = 0; i < 5; ++i) control->OnKeyDown(platform::vk::kDown, 1, 0);
  EXPECT_EQ(control->Position(), 0.0f);
  CMyBmpCtrl3* stepping = Make(u"step4", {0, 0, 4, 3});
  // This image steps on a press, and unlike the slider above it leaves the arrow keys alone.
  stepping->OnKeyDown(platform::vk::kUp, 1, 0);
  EXPECT_EQ(stepping->Position(), 0.0f);
}

TEST_F(ImageModuleTest, MenuItemsFollowTheParentsAndAChoiceWritesItsValueThenZero) {
  CMyBmpCtrl3* control = Make(u"strip8", {0, 0, 4, 3});
  control->MenuItemsPin().SetFromText(u"Low,Mid,High");
  control->HintPin().SetFromText(u"Cutoff");
  EXPECT_EQ(control->GetHintText(), u"Cutoff");
  Recorder<std::int32_t> selection;
  Follow(control->MenuSelectionPin(), selection.out);
  ContextMenuBuilder builder;
  control->BuildContextMenu(builder, 1, 1);
  ASSERT_EQ(builder.Items().size(), 3u);
  const char16_t* texts[] = {u"Low", u"Mid", u"High"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(builder.Items()[i].text, texts[i]);
    EXPECT_EQ(builder.Items()[i].group, CMyBmpCtrl3::kMenuGroup);
    EXPECT_EQ(builder.Items()[i].id, static_cast<std::int32_t>(i));
    EXPECT_EQ(builder.Items()[i].visualTarget, control);
  }
  // The command chosen stands for "Mid", whose value is 1. The 0 that follows puts the pin back,
  // so choosing "Mid" again is once more a change.
  control->OnContextCommand(41302, -1, -1);
  EXPECT_EQ(selection.values, (std::vector<std::int32_t>{1, 0}));
}

TEST_F(ImageModuleTest, MenuItemsOutsideTheCommandRangeAreLeftOutOfAnyLengthOfList) {
  CMyBmpCtrl3* control = Make(u"strip8", {0, 0, 4, 3});
  struct Case {
    const char16_t* items;
    std::size_t shown;
  };
  // The first two lists show the limits: 998 is still in and 999 is out, so the values 0 to 998
  // make 999 items, the most that the list of two billion can show.
  for (const Case c : {Case{u"A=-1,B=998,C=999", 1}, Case{u"range 0,2000000000", 999},
                       Case{u"range -2000000000,5", 0}}) {
    control->MenuItemsPin().SetFromText(c.items);
    ContextMenuBuilder builder;
    control->BuildContextMenu(builder, 1, 1);
    EXPECT_EQ(builder.Items().size(), c.shown);
  }
}

TEST_F(ImageModuleTest, JoystickDrawsItsKnobWhereTheAxesPutItAndDragsBoth) {
  auto* joystick = Make<CMyBmpCtrl3Joystick>(u"knob20", {0, 0, 100, 100});
  // With its padding the knob is 21 x 22, which leaves 79 x 78 pixels of travel. Y runs upwards,
  // so Y 0 puts it 78 down plus 2 of padding, at 80.
  EXPECT_EQ(joystick->GetDrawOrigin(), (platform::POINT{1, 80}));  // X 0 left, Y 0 bottom
  joystick->PositionXPin().SetFromText(u"0.5");
  joystick->PositionYPin().SetFromText(u"0.5");
  // (100 - 21) x 0.5 and (100 - 22) x 0.5, plus the padding (1, 2).
  EXPECT_EQ(joystick->GetDrawOrigin(), (platform::POINT{40, 41}));
  // The size offered is kept between one and two padded knobs: 21 x 22 at least, 42 x 44 at most.
  EXPECT_EQ(joystick->CalcSize(500, 500), (VisualSize{42, 44}));
  EXPECT_EQ(joystick->CalcSize(30, 30), (VisualSize{30, 30}));
  EXPECT_EQ(joystick->CalcSize(5, 5), (VisualSize{21, 22}));

  Recorder<float> x, y;
  Follow(joystick->PositionXPin(), x.out);
  Follow(joystick->PositionYPin(), y.out);
  // Back at (0, 0): the knob covers (1..21, 80..100).
  Press(10, 90);
  // Each axis takes its own part of the movement at 0.005 a pixel: 20 x 0.005 = 0.1.
  Drag(30, 70);  // right 20 and up 20 pixels
  Release(30, 70);
  EXPECT_NEAR(x.out.GetValue(), 0.1f, 1e-6f);
  EXPECT_NEAR(y.out.GetValue(), 0.1f, 1e-6f);
  EXPECT_NEAR(joystick->X(), 0.1f, 1e-6f);
  y.out.SetValue(7.0f, nullptr);
  EXPECT_EQ(joystick->Y(), 1.0f);
  EXPECT_EQ(joystick->GetDrawOrigin().y, 2);
}

TEST(TintColourTest, HueSaturationAndBrightnessGiveGammaCorrectWindowColours) {
  // The byte a linear brightness comes to after gamma 2.2, rounded by the added 0.5 and repeated
  // in all three channels.
  auto grey = [](float v) {
    const auto c = static_cast<std::uint32_t>(255 * std::pow(v, 1 / 2.2) + 0.5);
    return c | c << 8 | c << 16;
  };
  struct Case {
    float h, s, v;
    std::uint32_t colour;
  };
  // Window colours keep red in the lowest byte, so red is 0x0000FF. The BA of the half-way case is
  // 186, from 255 x 0.73 rounded.
  const Case cases[] = {
      {0, 1, 1, 0x0000FF},          // red
      {1.0f / 3, 1, 1, 0x00FF00},   // green
      {2.0f / 3, 1, 1, 0xFF0000},   // blue
      {1, 1, 1, 0x0000FF},          // the last sector wraps to red
      {0.5f, 0, 0.5f, grey(0.5f)},  // no saturation: grey whatever the hue
      {0, 0, 0.25f, grey(0.25f)},
      {0.25f, 1, 1, 0x00FFBA},  // half-way red to green: G full, R 255 x 0.5^(1/2.2)
      {0, 2, -1, 0x000000},     // clamped
      {std::nanf(""), 0, 1, 0xFFFFFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TintColour(c.h, c.s, c.v), c.colour) << c.h << " " << c.s << " " << c.v;
}

TEST_F(ImageModuleTest, TintedImagePaintsItsMaskInTheColourOfItsPins) {
  auto* tinted = Make<CMyBmpCtrl3Tinted>(u"mask", {0, 0, 4, 3});
  ASSERT_NE(tinted->Image(), nullptr);
  EXPECT_EQ(tinted->Image()->Kind(), skins::kCoverageKind);
  // Hue 0, saturation and brightness 1: red, drawn where the first frame covers.
  EXPECT_EQ(tinted->Tint(), 0x0000FFu);
  // Pixels read back have red in the top byte, the other way round from the tint, so the same red
  // is 0xFF0000 here.
  EXPECT_EQ(PixelAt(1, 1), 0xFF0000u);
  EXPECT_TRUE(tinted->HitTest({1, 1}));
  tinted->HueIn().SetFromText(u"0.6666667");
  EXPECT_EQ(PixelAt(1, 1), 0x0000FFu);
  // An output with observers gives the value instead of its input.
  GuiPinIn<float> follower;
  ASSERT_TRUE(follower.Attach(&tinted->HueOut()));
  tinted->HueOut().SetValue(1.0f / 3, nullptr);
  EXPECT_EQ(tinted->Tint(), 0x00FF00u);
  EXPECT_EQ(PixelAt(1, 1), 0x00FF00u);
  // The second frame covers nothing: not drawn, not hit.
  tinted->PositionPin().SetFromText(u"1");
  EXPECT_EQ(tinted->FrameOffset(), 3);
  EXPECT_FALSE(tinted->HitTest({1, 1}));
}

}  // namespace image_module_test
}  // namespace
}  // namespace quillon::test
