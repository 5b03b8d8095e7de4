// Text drawn through the clip of each paint tile, as panels paint, is exactly the text drawn
// whole: a line that starts far left of the surface and runs far past it, in a scalable face at
// a large size (glyphs across tile borders) and in the tests' bitmap font, underlined or not.
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/Font.h"
#include "platform/gfx/Surface.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"

namespace quillon::test {
namespace {
namespace font_draw_test {

using platform::Font;
using platform::FontRequest;
using platform::RECT;
using platform::Surface;

constexpr std::int32_t kTile = 64, kWidth = 320, kHeight = 192;
constexpr std::uint32_t kPaper = 0x203040, kInk = 0xF0E0D0;

TEST(FontDrawTest, TextDrawnTileByTileIsTheWholeLinesPixels) {
  static TempFolder folder;
  InstallTestFont(folder.Path());
  std::u16string line;
  for (int i = 0; i < 12; ++i) line += u"Quillon WAVES jy 0123 \u00c9\u00e5 ";
  const struct {
    FontRequest request;
    std::int32_t x;  // where the line starts on the surface
  } cases[] = {
      {{"DejaVu Sans", 150, 0, false, false}, -2000},
      {{"DejaVu Sans", 150, 700, true, true}, -37},
      {{kTestFontFamily, 10, 0, false, true}, -123},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.family + " " + std::to_string(c.request.pixelHeight));
    const auto font = Font::Create(c.request);
    ASSERT_NE(font, nullptr);
    const std::int32_t baseline = font->Ascent() + 11;
    // The whole line, every glyph inside a surface of its own.
    const std::int32_t margin = c.request.pixelHeight * 2;
    Surface whole(font->TextExtent(line).x + 2 * margin, kHeight);
    whole.Fill(kPaper);
    font->Draw(whole, {0, 0, whole.Width(), whole.Height()}, margin, baseline, line, kInk);
    // The same line through each tile's clip.
    Surface tiled(kWidth, kHeight);
    tiled.Fill(kPaper);
    for (std::int32_t top = 0; top < kHeight; top += kTile)
      for (std::int32_t left = 0; left < kWidth; left += kTile)
        font->Draw(tiled, RECT{left, top, left + kTile, top + kTile}, c.x, baseline, line, kInk);
    int differ = 0, inked = 0;
    for (std::int32_t y = 0; y < kHeight; ++y)
      for (std::int32_t x = 0; x < kWidth; ++x) {
        differ += tiled.Pixel(x, y) != whole.Pixel(x - c.x + margin, y);
        inked += tiled.Pixel(x, y) != kPaper;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, kWidth);
  }
}

}  // namespace font_draw_test
}  // namespace
}  // namespace quillon::test
