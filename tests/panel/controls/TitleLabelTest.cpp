// The module title label: its width with and without the disabled icon, the caption colours on
// the structure view only, the icon at the right end, the title following the module, and a
// module that goes before its label.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "document/modules/CUG.h"
#include "panel/controls/labels/CUGWndTitle.h"
#include "panel/skins/SkinManager.h"
#include "platform/gui/SystemLook.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"

namespace quillon::test {
namespace {
namespace title_label_test {

using platform::GetSysColour;
using platform::SysColour;

constexpr std::uint32_t kOwnText = 0x00112233, kOwnBackground = 0x00445566;

std::u16string TestFamily() {
  return {kTestFontFamily, kTestFontFamily + std::strlen(kTestFontFamily)};
}

struct ViewWindow : TestWindow {
  ViewWindow(skins::SkinInfo* skin_, std::int32_t viewType_)
      : TestWindow({0, 0, 120, 40}, true), skin(skin_), viewType(viewType_) {}
  skins::SkinInfo* GetSkin() override { return skin; }
  std::int32_t GetViewType() override { return viewType; }
  skins::SkinInfo* skin;
  std::int32_t viewType;
};

struct TitleLabelTest : ::testing::Test {
  static void SetUpTestSuite() {
    static TempFolder folder;
    static const bool installed = (InstallTestFont(folder.Path()), true);
    (void)installed;
  }
  void SetUp() override {
    // A proportional face whose blank is narrower than 6 pixels, and the fixed test font.
    manager.AddStoredSkins({{u"titles",
                             {},
                             {{u"control_label", TestFamily(), 10, 0x0000FF, -1, 1},
                              {u"narrow", u"DejaVu Sans", 8, 0, -1, 1}}}});
    skin = manager.FindSkin(u"titles");
  }
  CUGWndTitle* Title(ViewWindow& window, CUG& module, std::u16string style = u"control_label") {
    auto* title = new CUGWndTitle(&module);
    title->SetStyleName(std::move(style));
    title->SetText(module.GetTitle());
    title->SetTextColour(kOwnText);
    title->SetBackgroundColour(kOwnBackground);
    module.Attach(title);
    window.AddOwnedChild(title);
    title->SetRect({0, 0, 100, 16});
    title->Show();
    return title;
  }

  skins::SkinManager manager;
  skins::SkinInfo* skin = nullptr;
};

TEST_F(TitleLabelTest, AtLeastSixWideAndTheIconWidthMoreWhenDisabled) {
  ViewWindow window(skin, kStructureView);
  struct Case {
    std::u16string title, style;
    std::int32_t width;
  };
  // The test font's characters are 6 wide; "Osc" is 18.
  for (const Case& c : {Case{u"", u"narrow", 6}, Case{u"Osc", u"control_label", 18}}) {
    CUG module;
    module.SetTitle(c.title);
    CUGWndTitle* title = Title(window, module, c.style);
    EXPECT_EQ(title->CalcSize(1000, 1000).cx, c.width);
    module.Notify(CUGWndTitle::kDisabledChanged, 1);  // the first byte counts
    EXPECT_EQ(title->CalcSize(1000, 1000).cx, c.width + platform::kSmallIconWidth);
    EXPECT_EQ(title->GetCalcSize().cx, c.width + platform::kSmallIconWidth);
    module.Notify(CUGWndTitle::kDisabledChanged, 0x100);
    EXPECT_EQ(title->CalcSize(1000, 1000).cx, c.width);
    title->SetStyleFlag2(true);
    EXPECT_EQ(title->CalcSize(1000, 1000).cx, c.width + platform::kSmallIconWidth);
    window.DeleteChild(title);
  }
}

TEST_F(TitleLabelTest, CaptionColoursFollowTheSelectionOnTheStructureViewOnly) {
  CUG module;
  ViewWindow structure(skin, kStructureView);
  CUGWndTitle* title = Title(structure, module);
  // Shown unselected: the inactive pair at once.
  EXPECT_EQ(title->TextColour(), GetSysColour(SysColour::inactiveCaptionText));
  EXPECT_EQ(title->BackgroundColour(), GetSysColour(SysColour::inactiveCaption));
  module.SetSelected(true, false);
  EXPECT_EQ(title->TextColour(), GetSysColour(SysColour::captionText));
  EXPECT_EQ(title->BackgroundColour(), GetSysColour(SysColour::activeCaption));
  EXPECT_FALSE(title->IsSelected());  // the label itself is not selected

  CUG onPanel;
  ViewWindow panel(skin, kPanelView);
  CUGWndTitle* panelTitle = Title(panel, onPanel);
  onPanel.SetSelected(true, false);
  EXPECT_EQ(panelTitle->TextColour(), kOwnText);
  EXPECT_EQ(panelTitle->BackgroundColour(), kOwnBackground);
}

TEST_F(TitleLabelTest, TheDisabledIconStandsAtTheRightEndAndTheOptionMarkerDrawsNothing) {
  CUG module;
  ViewWindow window(skin, kPanelView);
  CUGWndTitle* title = Title(window, module);
  auto pixel = [&](std::int32_t x, std::int32_t y) {
    window.Headless().Pump();
    return window.Headless().Pixels().Pixel(x, y) & 0xFFFFFF;
  };
  const std::uint32_t background = platform::ToSurfaceColour(kOwnBackground);
  EXPECT_EQ(pixel(92, 3), background);
  module.Notify(docob_code::kOptionByte, 1);
  EXPECT_EQ(title->StyleWord() & CUGWndTitle::kOptionBit, CUGWndTitle::kOptionBit);
  EXPECT_EQ(pixel(92, 3), background);
  module.Notify(CUGWndTitle::kDisabledChanged, 1);
  // The icon's 16 x 16 at x = 100 - 16: red disc, white bar across its middle, corners left alone.
  EXPECT_EQ(pixel(92, 3), 0xD00000u);
  EXPECT_EQ(pixel(92, 8), 0xFFFFFFu);
  EXPECT_EQ(pixel(84, 0), background);
  EXPECT_EQ(pixel(83, 8), background);
}

TEST_F(TitleLabelTest, FollowsTheTitleAndOutlivesItsModule) {
  ViewWindow window(skin, kStructureView);
  auto module = std::make_unique<CUG>();
  module->SetTitle(u"Osc");
  CUGWndTitle* title = Title(window, *module);
  EXPECT_EQ(title->Text(), u"Osc");
  module->SetTitle(u"LFO");
  EXPECT_EQ(title->Text(), u"LFO");
  module.reset();
  EXPECT_EQ(title->Module(), nullptr);
  title->Show();  // ASan: reads no freed module
  title->OnNotify(nullptr, docob_code::kSelection, 1);
  window.DeleteChild(title);
}

}  // namespace title_label_test
}  // namespace
}  // namespace quillon::test
