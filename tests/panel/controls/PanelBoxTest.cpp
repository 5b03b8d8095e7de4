#include <gtest/gtest.h>

#include <cstring>

#include "document/skins/StoredSkins.h"
#include "panel/controls/groupbox/CPanelBoxWnd.h"
#include "panel/controls/groupbox/GroupBoxLayout.h"
#include "panel/skins/SkinManager.h"
#include "registry/ModuleFactory.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"

namespace quillon::test {
namespace {
namespace panel_box_test {

using platform::POINT;
using platform::RECT;

// A "lines" image of 3-pixel lines: frame 30 x 30, line ends 5. Each region has its own colour:
// corners, the vertical piece, the horizontal piece, and the two end caps.
constexpr std::int32_t kFrame = 30, kThick = 3, kEnd = 5;
constexpr std::uint32_t kCorner = 0x00FF0000, kVertical = 0x0000FF00, kHorizontal = 0x000000FF,
                        kRightCap = 0x00FFFF00, kLeftCap = 0x0000FFFF, kCaption = 0x00FF00FF;

std::uint32_t LinesPixel(std::int32_t x, std::int32_t y) {
  if (x < kFrame && y < kFrame) return kCorner;
  if (x >= kFrame && y < kFrame) return kVertical;
  if (x < kEnd) return kRightCap;
  if (x >= kFrame - kEnd) return kLeftCap;
  return kHorizontal;
}

StoredSkinImage StoredLines(std::int32_t frameW, std::int32_t frameH) {
  StoredSkinImage image;
  image.name = u"lines";
  image.width = frameW + kThick;
  image.height = frameH + kThick;
  image.rawPixels = true;
  std::vector<std::uint32_t> pixels;
  for (std::int32_t y = 0; y < image.height; ++y)
    for (std::int32_t x = 0; x < image.width; ++x) pixels.push_back(LinesPixel(x, y));
  image.bytes.resize(pixels.size() * 4);
  std::memcpy(image.bytes.data(), pixels.data(), image.bytes.size());
  image.layout = {kEnd, -1, 0, 0, 0, 0, 0, 0, frameW, frameH, 0, 1};
  return image;
}

std::u16string TestFamily() {
  return {kTestFontFamily, kTestFontFamily + std::strlen(kTestFontFamily)};
}

// The test font's character height is 10, so the caption's quarter is 2.
constexpr std::int32_t kQuarter = 2;

struct SkinnedWindow : TestWindow {
  explicit SkinnedWindow(skins::SkinInfo* skin_)
      : TestWindow({0, 0, 320, 220}, true), skin(skin_) {}
  skins::SkinInfo* GetSkin() override { return skin; }
  skins::SkinInfo* skin;
};

struct PanelBoxTest : ::testing::Test {
  static void SetUpTestSuite() {
    static TempFolder folder;
    static const bool installed = (InstallTestFont(folder.Path()), true);
    (void)installed;
  }
  void SetUp() override {
    StoredSkin lined{u"lined",
                     {StoredLines(kFrame, kFrame)},
                     {{u"panel_group", TestFamily(), 10, 0xFF00FF, -1, 1}}};
    StoredSkin bare{u"bare", {}, {}};
    manager.AddStoredSkins({lined, bare});
    window = std::make_unique<SkinnedWindow>(manager.FindSkin(u"lined"));
  }
  CPanelBoxWnd* Box(RECT rect) {
    auto* box = new CPanelBoxWnd();
    window->AddOwnedChild(box);
    box->SetRect(rect);
    box->Show();
    return box;
  }
  std::uint32_t Pixel(std::int32_t x, std::int32_t y) {
    window->Headless().Pump();
    return window->Headless().Pixels().Pixel(x, y) & 0xFFFFFF;
  }

  skins::SkinManager manager;
  std::unique_ptr<SkinnedWindow> window;
};

// Pieces of the top line: horizontal middle pieces at the top edge's y.
std::vector<BoxPiece> TopLine(const GroupBoxLayout& layout, std::int32_t top) {
  std::vector<BoxPiece> line;
  for (const BoxPiece& p : layout.pieces)
    if (p.y == top && p.srcX == kEnd && p.srcY == kFrame) line.push_back(p);
  return line;
}

TEST(PanelBoxLayout, ThreePixelLinesUnderATwelvePixelFontRunTheTopLineAtSeven) {
  const LinesImage image{kFrame + kThick, kFrame, kFrame, kEnd};
  // d = 3 / 2 = 1, q = 12 / 4 = 3: the top edge at 1 + 2 x 3.
  const GroupBoxLayout layout = LayOutGroupBox({0, 0, 200, 100}, image, 3, -1);
  EXPECT_EQ(layout.pieces[0], (BoxPiece{1, 7, 15, 15, 0, 0}));
  EXPECT_EQ(layout.pieces[3], (BoxPiece{199 - 15, 100 - 1 - 15, 15, 15, 16, 16}));
  // Unbroken without a caption: from L + cw = 16 to R - cw = 184 in pieces of fw - 2e = 20.
  const std::vector<BoxPiece> top = TopLine(layout, 7);
  ASSERT_EQ(top.size(), 9u);
  std::int32_t x = 16;
  for (const BoxPiece& p : top) {
    EXPECT_EQ(p.x, x);
    x += p.w;
  }
  EXPECT_EQ(x, 184);
  EXPECT_EQ(top.back().w, 8);
}

TEST(PanelBoxLayout, ACaptionBreaksTheTopLineAndOneWiderThanTheBoxHoldsTheRightCap) {
  const LinesImage image{kFrame + kThick, kFrame, kFrame, kEnd};
  struct Case {
    std::int32_t captionWidth, rightCapX, firstLineX;
  };
  // Caption at L + cw + 2e = 26; right cap at 26 + tw + e, held at R - cw - e = 179; the line
  // resumes at 26 + tw + 2e.
  for (const Case& c : {Case{40, 71, 76}, Case{500, 179, -1}}) {
    SCOPED_TRACE(c.captionWidth);
    const GroupBoxLayout layout = LayOutGroupBox({0, 0, 200, 100}, image, 3, c.captionWidth);
    EXPECT_EQ(layout.caption, (POINT{26, 0}));
    EXPECT_EQ(layout.pieces[layout.piecesBeforeCaption - 1], (BoxPiece{16, 7, 5, 3, 25, 30}));
    EXPECT_EQ(layout.pieces[layout.piecesBeforeCaption], (BoxPiece{c.rightCapX, 7, 5, 3, 0, 30}));
    const std::vector<BoxPiece> top = TopLine(layout, 7);
    if (c.firstLineX < 0) {
      EXPECT_TRUE(top.empty());
    } else {
      ASSERT_FALSE(top.empty());
      EXPECT_EQ(top.front().x, c.firstLineX);
      EXPECT_EQ(top.back().x + top.back().w, 184);
    }
  }
}

TEST(PanelBoxLayout, AFrameNoLongerThanTwoLineEndsLeavesThoseEdgesOutAndReturns) {
  // Stepping by fw - 2e = 0 or fh - 2e < 0 would never end; the corners, the caps and the other
  // edges still come.
  struct Case {
    LinesImage image;
    bool horizontalEdges, verticalEdges;
  };
  for (const Case& c : {Case{{13, 10, 30, 5}, false, true}, Case{{33, 30, 8, 5}, true, false},
                        Case{{10, 10, 10, 5}, false, false}}) {
    const LinesImage& image = c.image;
    const GroupBoxLayout layout = LayOutGroupBox({0, 0, 300, 200}, image, 2, 20);
    // After the four corners and the two caps come only edge pieces.
    std::size_t horizontal = 0, vertical = 0;
    for (std::size_t i = 6; i < layout.pieces.size(); ++i) {
      const BoxPiece& p = layout.pieces[i];
      horizontal += p.srcX == image.lineEnd && p.srcY == image.frameH;
      vertical += p.srcX == image.frameW && p.srcY == image.lineEnd;
    }
    EXPECT_EQ(horizontal > 0, c.horizontalEdges);
    EXPECT_EQ(vertical > 0, c.verticalEdges);
    EXPECT_EQ(layout.pieces.size(), 6u + horizontal + vertical);
  }
}

TEST(PanelBoxLayout, OnlyTheBorderBandIsHit) {
  // m = t + 4 = 7; the inner rectangle is (7, 7 + 2q, 293, 193).
  const RECT client{0, 0, 300, 200};
  struct Case {
    POINT point;
    bool hit;
  };
  for (const Case& c : {Case{{20, 20}, false}, Case{{150, 100}, false}, Case{{2, 100}, true},
                        Case{{150, 5}, true}, Case{{150, 10}, true}, Case{{150, 11}, false},
                        Case{{293, 100}, true}, Case{{150, 193}, true}, Case{{299, 199}, true},
                        Case{{-1, 5}, false}, Case{{300, 5}, false}}) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    EXPECT_EQ(HitsGroupBoxBorder(client, kThick, kQuarter, c.point), c.hit);
  }
}

// A 200 x 100 box at (10, 10): t = 3, d = 1, q = 2, so the top edge runs at 1 + 4 = 5 of the
// box; "Group" is 5 x 6 = 30 wide at x = 26 of the box.
TEST_F(PanelBoxTest, PaintsCornersEdgesAndTheCaptionSetIntoTheTopEdge) {
  CPanelBoxWnd* box = Box({10, 10, 210, 110});
  ASSERT_TRUE(box->TestFlags(vflag::kVisible));
  window->Wnd()->InvalidateAll(false);
  EXPECT_EQ(Pixel(11, 15), kCorner);
  EXPECT_EQ(Pixel(26, 15), kLeftCap);       // left end cap at x = L + cw = 16
  EXPECT_EQ(Pixel(33, 15), 0u);             // the gap between the cap and the caption
  EXPECT_EQ(Pixel(71, 15), kRightCap);      // 26 + 30 + 5
  EXPECT_EQ(Pixel(76, 15), kHorizontal);    // the line resumes at 26 + 30 + 10
  EXPECT_EQ(Pixel(110, 107), kHorizontal);  // bottom line at B - t = 96
  EXPECT_EQ(Pixel(12, 40), kVertical);      // left side
  EXPECT_EQ(Pixel(207, 40), kVertical);     // right side at R - t = 196
  EXPECT_EQ(Pixel(110, 60), 0u);            // inside stays the panel's
  std::int32_t captionPixels = 0;
  for (std::int32_t y = 10; y < 20; ++y)
    for (std::int32_t x = 36; x < 66; ++x) captionPixels += Pixel(x, y) == kCaption;
  EXPECT_GT(captionPixels, 0);
}

TEST_F(PanelBoxTest, ChangingTheTextPinRepaintsTheCaption) {
  CPanelBoxWnd* box = Box({10, 10, 210, 110});
  window->Wnd()->InvalidateAll(false);
  ASSERT_EQ(Pixel(33, 15), 0u);
  box->TextPin().SetFromText(u"");
  EXPECT_EQ(Pixel(33, 15), kHorizontal);  // an unbroken top line, without an explicit invalidate
  for (std::int32_t x = 36; x < 66; ++x) EXPECT_NE(Pixel(x, 12), kCaption) << x;
}

TEST_F(PanelBoxTest, ClicksInsideReachWhatLiesBehindAndClicksOnTheLineTakeTheBox) {
  auto* behind = window->Add(new test::Box("behind", {0, 0, 320, 220}, 0));
  behind->Show();
  CPanelBoxWnd* box = Box({10, 10, 310, 210});
  EXPECT_EQ(box->GetLayer(), 1);
  EXPECT_EQ(window->FindObjectAt(30, 30), behind);  // 20 pixels inside the frame
  EXPECT_EQ(window->FindObjectAt(12, 100), box);    // on the left line
  EXPECT_EQ(window->FindObjectAt(160, 14), box);    // the top band, caption included
}

TEST_F(PanelBoxTest, WithoutALinesImageTheBoxStaysHidden) {
  window->skin = manager.FindSkin(u"bare");
  ASSERT_EQ(window->skin->Name(), u"bare");
  CPanelBoxWnd* box = Box({10, 10, 210, 110});
  EXPECT_FALSE(box->TestFlags(vflag::kVisible));
  EXPECT_EQ(box->Image(), nullptr);
}

TEST_F(PanelBoxTest, SizesNaturallyTo100By60WithinTheLimitsAndNoSmallerThan16) {
  CPanelBoxWnd box;
  struct Case {
    std::int32_t maxW, maxH;
    VisualSize size;
  };
  for (const Case& c :
       {Case{1000, 1000, {100, 60}}, Case{50, 500, {50, 60}}, Case{5, 5, {16, 16}}}) {
    EXPECT_EQ(box.CalcSize(c.maxW, c.maxH), c.size);
    EXPECT_EQ(box.GetCalcSize(), c.size);
  }
  EXPECT_EQ(box.TextPin().GetValue(), u"Group");
}

TEST(PanelBoxRegistration, ThePanelGroupTypeMakesABoxWithItsTextPin) {
  Module_Info* type = ModuleFactory::Instance().FindInfo(u"Panel Group2");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(type->GetGuiFactory(), nullptr);
  std::unique_ptr<CVisualOb> made(type->GetGuiFactory()(*type));
  EXPECT_NE(dynamic_cast<CPanelBoxWnd*>(made.get()), nullptr);
  InterfaceObject* text = type->FindGuiPlug(CPanelBoxWnd::kTextPin);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->NameRef(), u"Text");
  EXPECT_EQ(text->DefaultRef(), u"Group");
  EXPECT_EQ(type->FindGuiPlug(1), nullptr);
}

}  // namespace panel_box_test
}  // namespace
}  // namespace quillon::test
