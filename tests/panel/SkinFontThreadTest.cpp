// Two editors on two GUI threads draw text at once through the process-wide skin manager: each
// adds its project's skins, borrows images, and draws in styles whose fonts keep the shared font
// cache turning over, with scalable FreeType faces and the bitmap test font. Every drawing must
// equal the one made alone (a face used by two threads at once garbles glyphs or crashes).

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "panel/skins/SkinManager.h"
#include "panel/skins/TextStyleScope.h"
#include "platform/gfx/DrawText.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"

namespace quillon {
namespace {

using skins::SkinManager;
using skins::TextStyle;

constexpr int kStyles = 16;  // more than the font cache holds, so fonts are evicted while in use

StoredSkin EditorSkin(const std::u16string& name) {
  StoredSkin skin{name, {}, {}};
  StoredSkinImage image;
  image.name = u"knob";
  test::PngPicture png;
  png.width = 4, png.height = 2, png.colourType = 0, png.bitDepth = 8;
  png.samples = {1, 2, 3, 4, 5, 6, 7, 8};
  image.bytes = test::EncodePng(png);
  image.layout = {5, -1, 50, 0, 0, 0, 10, 10, 4, 2, 0, 1};
  skin.images.push_back(image);
  for (int i = 0; i < kStyles; ++i) {
    TextStyle style = skins::MakeTextStyle(u"style " + std::u16string(1, u'a' + i), 0xFFFFFF);
    // Alternating a real scalable face and the bitmap test font, in sizes the cache must evict.
    style.face = i % 2 ? u"DejaVu Sans"
                       : std::u16string(test::kTestFontFamily,
                                        test::kTestFontFamily +
                                            std::char_traits<char>::length(test::kTestFontFamily));
    style.size = 9 + i;
    style.flags |= (i % 3 == 0) ? skins::kStyleBold : 0;
    skin.styles.push_back(style);
  }
  return skin;
}

// What one editor draws: every style's text in a column, and the knob's pixels.
std::vector<std::uint32_t> DrawEditor(const std::u16string& skinName) {
  skins::SkinInfo* skin = SkinManager::Instance().FindSkin(skinName);
  platform::Surface surface(160, 40 * kStyles);
  platform::DC dc(surface);
  for (int i = 0; i < kStyles; ++i) {
    skins::TextStyleScope scope;
    scope.Begin(skin, dc, u"style " + std::u16string(1, u'a' + i), -1);
    platform::DrawTextIn(dc, {0, 40 * i, 160, 40 * i + 40}, u"Cutoff 440 Hz WgM",
                         platform::kDrawWordBreak);
    scope.Restore(dc);
    const platform::POINT metrics = skin->GetTextMetrics(u"style " + std::u16string(1, u'a' + i));
    surface.Row(40 * i)[159] = static_cast<std::uint32_t>(metrics.x * 1000 + metrics.y);
  }
  std::vector<std::uint32_t> out(surface.Bits(), surface.Bits() + 160 * 40 * kStyles);
  const skins::AnimRef knob = skin->LoadBitmap(u"knob.png", 0);
  out.push_back(knob ? knob->PixelAt(3, 1) : 0xDEAD);
  return out;
}

TEST(SkinFontThreadTest, TwoEditorsDrawTextAtOnceAsEachDoesAlone) {
  test::TempFolder fonts;
  test::InstallTestFont(fonts.Path());
  SkinManager::Instance().AddStoredSkins({EditorSkin(u"Thread Skin Reference")});
  const std::vector<std::uint32_t> expected = DrawEditor(u"thread skin reference");
  ASSERT_EQ(expected.back(), 0x00080808u);

  std::vector<std::string> failures(2);
  std::vector<std::thread> editors;
  for (int t = 0; t < 2; ++t)
    editors.emplace_back([t, &expected, &failures] {
      for (int round = 0; round < 6; ++round) {
        // Each editor's project brings its own skin, and both bring one of the same name.
        const std::u16string own =
            u"Thread Skin " + std::u16string(1, u'0' + t) + std::u16string(1, u'0' + round);
        SkinManager::Instance().AddStoredSkins({EditorSkin(own), EditorSkin(u"Thread Shared")});
        for (const std::u16string& name : {own, std::u16string(u"thread shared")})
          if (DrawEditor(name) != expected && failures[t].empty())
            failures[t] = "round " + std::to_string(round);
      }
    });
  for (std::thread& e : editors) e.join();
  EXPECT_EQ(failures[0], "");
  EXPECT_EQ(failures[1], "");
}

}  // namespace
}  // namespace quillon
