// The editor's views on the headless backend: the panel view's layout of its children, its
// background (plain black, a skin picture tiled from (0, 0) or drawn once beside the window
// colour), keys and characters without a focus owner; and the missing-module placeholder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "panel/placeholder/qnm_gui_placeholder.h"
#include "panel/skins/SkinManager.h"
#include "panel/views/CMyView.h"
#include "panel/views/CQuillonViewVST.h"
#include "panel/visual/PanelState.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Rects.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"

namespace quillon::test {
namespace {
namespace editor_views_test {

using platform::RECT;

// A member whose natural size is fixed, whatever it is asked.
class Sized final : public CPaintObject {
 public:
  Sized(RECT rect, VisualSize natural, std::uint32_t flags) : natural_(natural) {
    SetRect(rect);
    SetFlags(flags, true);
  }
  VisualSize CalcSize(std::int32_t, std::int32_t) override { return natural_; }

 private:
  VisualSize natural_;
};

// The plug-in's top view over a headless host window, with a panel view of no structure as its
// root: what the editor builds, without the plug-in.
struct Editor {
  static constexpr std::int32_t kWidth = 300, kHeight = 200;

  explicit Editor(std::function<void(CMyView&)> fill = {}) {
    view.SetRect({0, 0, kWidth, kHeight});
    view.SetHostWindow(&host);
    panel = new CMyView(nullptr);
    view.AddOwnedChild(panel);
    if (fill) fill(*panel);
    view.Show();
  }
  platform::HeadlessWindow& Window() { return static_cast<platform::HeadlessWindow&>(*view.Wnd()); }
  // Repaints `area` over a grey that no background draws.
  const platform::Surface& Repaint(const RECT& area) {
    Window().Pump();
    Window().Pixels().Fill(kGrey);
    Window().Invalidate(area, false);
    Window().Pump();
    return Window().Pixels();
  }

  static constexpr std::uint32_t kGrey = 0x808080;
  platform::WindowHandler nobody;
  platform::HeadlessWindow host{nullptr, {0, 0, kWidth, kHeight}, nobody};
  CQuillonViewVST view;
  CMyView* panel = nullptr;
};

// A 3 x 2 "background" picture in the skin "default", tiled (mouse response 0) or not (1). The
// process keeps the first "default" skin it is given: a test lending one runs in a fresh process.
std::uint32_t Picture(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint32_t>((50 * x + 30) << 16 | (90 * y + 40) << 8 | 7);
}

void LendBackground(std::int32_t mouseResponse) {
  PngPicture png;
  png.width = 3, png.height = 2, png.colourType = 2;
  for (std::int32_t y = 0; y < 2; ++y)
    for (std::int32_t x = 0; x < 3; ++x) {
      const std::uint32_t p = Picture(x, y);
      png.samples.insert(png.samples.end(), {static_cast<std::uint16_t>(p >> 16),
                                             static_cast<std::uint16_t>((p >> 8) & 0xFF),
                                             static_cast<std::uint16_t>(p & 0xFF)});
    }
  StoredSkinImage image;
  image.name = u"background";
  image.bytes = EncodePng(png);
  image.layout = {5, mouseResponse, 50, 0, 0, 0, 10, 10, 3, 2, 0, 1};
  skins::SkinManager::Instance().AddStoredSkins({{u"default", {image}, {}}});
}

TEST(EditorViewsTest, PanelLayoutSizesEachChildByItsNaturalSizeAndItsFlags) {
  constexpr std::uint32_t kKeepWidth = 0x2, kFill = 0x10, kKeepHeight = 0x20;
  struct Case {
    const char* what;
    RECT rect;
    std::uint32_t flags;
    RECT want;
  };
  const Case cases[] = {
      {"empty rect: natural size at its corner", {10, 20, 10, 20}, 0, {10, 20, 50, 50}},
      {"narrower: widened", {10, 20, 30, 40}, 0, {10, 20, 50, 50}},
      {"wider: narrowed", {0, 0, 100, 90}, 0, {0, 0, 40, 30}},
      {"wider, 0x2 keeps the width", {0, 0, 100, 90}, kKeepWidth, {0, 0, 100, 30}},
      {"wider, 0x20 keeps the height", {0, 0, 100, 90}, kKeepHeight, {0, 0, 40, 90}},
      {"0x10: the view's width + 16", {5, 0, 40, 30}, kFill, {5, 0, 5 + Editor::kWidth + 16, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sized* child = nullptr;
    Editor editor([&](CMyView& panel) {
      child = new Sized(c.rect, {40, 30}, c.flags);
      panel.AddOwnedChild(child);
    });
    EXPECT_EQ(child->GetRect(), c.want);
    EXPECT_TRUE(child->TestFlags(vflag::kVisible));
  }
}

// No project skin has a picture: the plug-in's own background tiles the panel.
TEST(EditorViewsTest, WithoutAPictureOfItsOwnThePanelShowsTheDefaultBackground) {
  Editor editor;
  EXPECT_TRUE(editor.panel->Background());
  const platform::Surface& pixels = editor.Repaint({100, 50, 260, 190});
  EXPECT_EQ(pixels.Pixel(100, 50), DefaultBackdrop(100, 50));
  EXPECT_EQ(pixels.Pixel(259, 189), DefaultBackdrop(259, 189));
  EXPECT_NE(pixels.Pixel(100, 50), pixels.Pixel(101, 50));  // textured, not one colour
  EXPECT_EQ(pixels.Pixel(99, 50), Editor::kGrey);
  EXPECT_EQ(pixels.Pixel(260, 189), Editor::kGrey);
}

TEST(EditorViewsTest, ATiledPictureIsAnchoredAtTheOriginAcrossTileBoundaries) {
  InFreshProcess([] {
    LendBackground(0);
    Editor editor;
    ASSERT_TRUE(editor.panel->Background());
    const RECT area{125, 7, 262, 140};  // crosses x = 128, x = 256 and y = 128
    const platform::Surface& pixels = editor.Repaint(area);
    int wrong = 0;
    for (std::int32_t y = 0; y < Editor::kHeight; ++y)
      for (std::int32_t x = 0; x < Editor::kWidth; ++x)
        wrong += pixels.Pixel(x, y) !=
                 (platform::PtInRect(area, {x, y}) ? Picture(x % 3, y % 2) : Editor::kGrey);
    EXPECT_EQ(wrong, 0);
  });
}

TEST(EditorViewsTest, APictureDrawnOnceLeavesTheWindowColourBesideAndBelowIt) {
  InFreshProcess([] {
    LendBackground(1);
    Editor editor;
    const platform::Surface& pixels = editor.Repaint({0, 0, 10, 10});
    EXPECT_EQ(pixels.Pixel(2, 1), Picture(2, 1));
    EXPECT_EQ(pixels.Pixel(0, 0), Picture(0, 0));
    EXPECT_EQ(pixels.Pixel(3, 0), 0xFFFFFFu);
    EXPECT_EQ(pixels.Pixel(0, 2), 0xFFFFFFu);
    EXPECT_EQ(pixels.Pixel(9, 9), 0xFFFFFFu);
    EXPECT_EQ(pixels.Pixel(10, 9), Editor::kGrey);
  });
}

TEST(EditorViewsTest, KeysWithoutAFocusOwnerReachTheViewAndCharactersReachNobody) {
  Events().clear();
  Editor editor;
  Box* grabber = new Box("grabber", {0, 0, 10, 10});
  Box* focused = new Box("focused", {20, 0, 30, 10});
  editor.panel->AddOwnedChild(grabber);
  editor.panel->AddOwnedChild(focused);
  ASSERT_EQ(Panel().focusOwner, nullptr);
  // The view's own key handling passes keys on to a key grab.
  Panel().keyGrab = grabber;
  editor.view.WmKeyDown('A', 1, 0);
  editor.view.WmChar('a', 1, 0);
  Panel().keyGrab = nullptr;
  Panel().focusOwner = focused;
  editor.view.WmKeyDown('B', 1, 0);
  Panel().focusOwner = nullptr;
  EXPECT_THAT(Events(), ::testing::ElementsAre("key grabber 65", "key focused 66"));
}

TEST(PlaceholderTest, IsTwentyByTwentyWhateverItIsAskedAndFillsTheRectItIsGiven) {
  qnm_gui_placeholder placeholder;
  for (const VisualSize limits : {VisualSize{0, 0}, VisualSize{5, 400}, VisualSize{20000, 20000}})
    EXPECT_EQ(placeholder.CalcSize(limits.cx, limits.cy), (VisualSize{20, 20}));

  // A layout that keeps a larger rect: green over all of it, the label top left in the DC's font.
  static TempFolder fonts;
  InstallTestFont(fonts.Path());
  placeholder.SetRect({0, 0, 80, 30});
  platform::Surface surface(100, 40);
  surface.Fill(0x808080);
  platform::DC dc(surface);
  dc.SelectFont(platform::Font::Create({kTestFontFamily, 10}));
  dc.SetBkMode(platform::BackgroundMode::transparent);
  placeholder.PaintSelf(dc);
  int text = 0, other = 0;
  for (std::int32_t y = 0; y < 40; ++y) {
    for (std::int32_t x = 0; x < 100; ++x) {
      const std::uint32_t p = surface.Pixel(x, y);
      if (x >= 80 || y >= 30) {
        other += p != 0x808080;
      } else if (p != qnm_gui_placeholder::kGreen) {
        text += 1;
        other += p != 0 || y >= kTestGlyphHeight || x >= 11 * kTestGlyphWidth;
      }
    }
  }
  EXPECT_GT(text, 20);  // "QNM Missing" in black
  EXPECT_EQ(other, 0);
}

}  // namespace editor_views_test
}  // namespace
}  // namespace quillon::test
