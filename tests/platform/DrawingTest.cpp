/*
 * Draws through a device context onto a small in-memory surface, then reads single pixels back to
 * pin the drawing rules: stored row order, viewport and clip, raster operations, menu marks, the
 * stock font and the PNG dump. Each test owns its surfaces and builds the context over them, so
 * what the context draws shows up at once in Surface::Pixel. Rectangles leave out their right and
 * bottom edges throughout, which the expected counts rely on.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/gfx/DC.h"
#include "platform/gfx/PngDump.h"
#include "tests/support/TempFolder.h"

namespace quillon::platform {
namespace {

TEST(Drawing, BottomUpSurfaceStoresTheTopRowLast) {
  Surface s(4, 3, RowOrder::bottomUp);
  DC dc(s);
  dc.SetPixel(1, 0, 0xABCDEF);
  // Row 0 of three is stored as row 2, so pixel (1, 0) is word 2 * 4 + 1 = 9, while Pixel still
  // takes top-down coordinates.
  EXPECT_EQ(s.Bits()[2 * 4 + 1], 0xABCDEFu);
  EXPECT_EQ(s.Pixel(1, 0), 0xABCDEFu);
}

TEST(Drawing, ViewportAndClipBoundEveryDrawing) {
  Surface s(10, 10);
  DC dc(s);
  dc.SetViewportOrg({2, 3});
  dc.IntersectClipRect({0, 0, 4, 4});  // device (2,3)-(6,7)
  EXPECT_EQ(dc.ClipBox(), (RECT{0, 0, 4, 4}));
  dc.FillRect({-5, -5, 50, 50}, 1);
  int filled = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) filled += s.Pixel(x, y) == 1;
  // The viewport turns the rectangle into device (-3,-2)-(52,53), and the clip cuts that to 4 x 4
  // = 16 pixels.
  EXPECT_EQ(filled, 16);
  EXPECT_EQ(s.Pixel(2, 3), 1u);
  EXPECT_FALSE(dc.RectVisible({4, 0, 8, 4}));
  // With the old clip and origin left in place, the line at row 9 would fall outside and draw
  // nothing.
  dc.ResetClip();
  dc.SetViewportOrg({0, 0});
  // A horizontal line leaves out its end pixel.
  dc.MoveTo(0, 9);
  dc.LineTo(5, 9, 7);
  EXPECT_EQ(s.Pixel(4, 9), 7u);
  EXPECT_EQ(s.Pixel(5, 9), 0u);
}

TEST(Drawing, BlitCopiesOrAndsAndSkipsPixelsOutsideTheSource) {
  Surface src(4, 4, RowOrder::bottomUp), dst(8, 8);
  src.Fill(0x0F0F0F);
  DC from(src), to(dst);
  to.FillRect({0, 0, 8, 8}, 0xFF00FF);
  to.Blit(2, 2, 6, 6, from, 0, 0, RasterOp::bitAnd);
  // 0xFF00FF & 0x0F0F0F leaves 0x0F000F.
  EXPECT_EQ(dst.Pixel(2, 2), 0x0F000Fu);
  EXPECT_EQ(dst.Pixel(6, 6), 0xFF00FFu);  // beyond the 4 x 4 source
  to.Blit(0, 0, 2, 2, from, 3, 3);
  EXPECT_EQ(dst.Pixel(0, 0), 0x0F0F0Fu);
  EXPECT_EQ(dst.Pixel(1, 1), 0xFF00FFu);
}

// A menu's marks: "&" marks the next character, "&&" shows one "&", a last "&" shows itself.
TEST(Drawing, MnemonicMarksComeOutOfTheShownText) {
  // The marked index counts in the shown text: in "A&&&B" the first two signs give "&" and the
  // third marks "B", index 2 of "A&B".
  struct Case {
    std::u16string_view text, shown;
    std::size_t marked;
  } const cases[] = {{u"Pa&nel Edit...", u"Panel Edit...", 2},
                     {u"Save && Quit", u"Save & Quit", std::u16string::npos},
                     {u"&File", u"File", 0},
                     {u"A&&&B", u"A&B", 2},
                     {u"End&", u"End&", std::u16string::npos},
                     {u"", u"", std::u16string::npos}};
  for (const Case& c : cases) {
    const MnemonicText m = WithoutMnemonic(c.text);
    EXPECT_EQ(m.text, c.shown);
    EXPECT_EQ(m.marked, c.marked);
  }
}

// Without a selected font a context draws in its stock font, as a fresh one of the window
// system's does: black text on its white box.
TEST(Drawing, TextWithoutASelectedFontDrawsInTheStockFont) {
  Surface surface(40, 20);
  surface.Fill(0x00AD00);
  DC dc(surface);
  ASSERT_EQ(dc.CurrentFont(), nullptr);
  ASSERT_NE(dc.TextFont(), nullptr);
  EXPECT_GT(dc.GetTextExtent(u"QNM").x, 0);
  dc.TextOut(0, 0, u"QNM");
  int dark = 0, white = 0;
  for (std::int32_t y = 0; y < 20; ++y)
    for (std::int32_t x = 0; x < 40; ++x) {
      const std::uint32_t p = surface.Pixel(x, y) & 0xFFFFFF;
      dark += (p & 0xC0C0C0) == 0;  // every channel below 0x40
      white += p == 0xFFFFFF;
    }
  EXPECT_GT(dark, 10);
  EXPECT_GT(white, 10);
}

TEST(Drawing, PngDumpWritesAPngFile) {
  Surface s(3, 2);
  s.Fill(0x102030);
  test::TempFolder folder;
  const std::string path = folder / "drawing_test.png";
  ASSERT_EQ(WritePng(s, path), "");
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  EXPECT_NE(WritePng(s, "/nonexistent-dir/x.png"), "");
}

}  // namespace
}  // namespace quillon::platform
