// Skin bitmaps: the three blends against their formulas, clipping, loading from PNG and BMP
// files (masks, key colours, 8-bit coverage) and from stored project images, including damaged
// ones; animation bitmaps' layouts from descriptors and from projects, and their sharing.

#include <gtest/gtest.h>

#include <cmath>

#include "document/skins/StoredSkins.h"
#include "panel/skins/CAnimBitmap.h"
#include "panel/skins/GammaTables.h"
#include "panel/skins/LayoutDescriptor.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempFolder.h"

namespace quillon {
namespace {

using skins::CAnimBitmap;
using skins::CSkinBitmap;

// A bitmap of raw 32-bit pixels, as the oldest projects store them.
StoredSkinImage RawImage(std::int32_t w, std::int32_t h, const std::vector<std::uint32_t>& pixels) {
  // The number of pixels is deliberately not compared with w x h, because the tests of damaged
  // images pass too few or too many. Bytes go out lowest first, so a word 0xTTRRGGBB is stored as
  // blue, green, red and T. T is transparency: 0 is opaque and 255 invisible.
  StoredSkinImage s;
  s.width = w, s.height = h, s.rawPixels = true;
  for (std::uint32_t p : pixels)
    for (int shift = 0; shift < 32; shift += 8)
      s.bytes.push_back(static_cast<std::uint8_t>(p >> shift));
  return s;
}

// Leaves width and height alone, since a PNG brings its own size. The kind decides whether the
// samples become a colour image or a coverage mask.
StoredSkinImage PngImage(const test::PngPicture& picture, std::int32_t kind = 0) {
  StoredSkinImage s;
  s.kind = kind;
  s.bytes = test::EncodePng(picture);
  return s;
}

// The paint tile: 128 x 128, bottom-up.
struct Tile {
  // Must be declared before dc, which is built on it.
  platform::Surface surface{128, 128, platform::RowOrder::bottomUp};
  platform::DC dc{surface};
  // The word the blits address for logical (x, y).
  std::uint32_t Word(std::int32_t x, std::int32_t y) const {
    const auto o = dc.ViewportOrg();
    // Row 0 in memory is the bottom one, so y is counted back from 127. With the viewport at (20,
    // 30), logical (1, 1) is column 21 of row 96, index 96 * 128 + 21 = 12309. Nothing is checked
    // here: the shifted point has to lie inside the tile.
    return surface.Bits()[(127 - (o.y + y)) * 128 + o.x + x];
  }
};

// Independent of the code under test: the gamma curve by pow, back by a search of all bytes.
std::int32_t Lin(std::uint32_t byte) {
  // Maps 0 to 0, 128 to 3597 and 255 to 16384, rounded to the nearest whole number.
  return static_cast<std::int32_t>(std::floor(16384.0 * std::pow(byte / 255.0, 2.2) + 0.5));
}
std::uint32_t FromLin(std::int32_t v) {
  // Finds the byte whose linear value is nearest to v. The midpoints between neighbours never fall
  // as i grows, so the last one below v decides; v = 0 lies above none of them and gives 0.
  std::uint32_t best = 0;
  for (std::uint32_t i = 1; i < 256; ++i)
    if ((Lin(i - 1) + Lin(i)) / 2 < v) best = i;
  return best;
}
std::uint32_t GammaChannel(std::uint32_t p, std::uint32_t d, std::int32_t t) {
  // Turns T into a weight of 0 to 16384, rounded, so that 255 gives exactly 16384 and 0 exactly 0.
  // For 200 over 100 at T 128 the weight is 8224: the linear values 9601 and 2089 mix to 5831,
  // which is byte 159, where the plain blend gives 150.
  const std::int64_t m = (t * 16384 + 127) / 255;
  return FromLin(Lin(p) + static_cast<std::int32_t>((Lin(d) - Lin(p)) * m / 16384));
}
std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r << 16 | g << 8 | b;
}

TEST(SkinBlend, KnownChannelValues) {
  struct Case {
    std::uint32_t over, under;
    std::uint32_t t;
    bool linear;
    std::uint32_t expected;
  };
  // T 0 keeps the image's value and T 255 the background's in both blends. The pairs of 100 and
  // 200 are tried in both directions, because rounding differs between rising and falling
  // channels.
  const Case cases[] = {
      {200, 100, 128, false, 150}, {100, 200, 128, false, 150}, {200, 100, 0, false, 200},
      {200, 100, 255, false, 100}, {200, 100, 128, true, 159},  {200, 100, 1, true, 200},
      {200, 100, 254, true, 101},  {100, 200, 128, true, 160},  {200, 100, 0, true, 200},
      {200, 100, 255, true, 100},
  };
  for (const Case& c : cases) {
    Tile tile;
    tile.surface.Fill(Rgb(c.under, c.under, c.under));
    CSkinBitmap bitmap(u"b", 0);
    // A grey pixel over a grey tile: the three channels must come out equal, so one number
    // describes the whole word.
    bitmap.LoadStored(RawImage(1, 1, {c.t << 24 | Rgb(c.over, c.over, c.over)}));
    if (c.linear)
      bitmap.BlendIntoLinear(tile.dc, 5, 5, 1, 1, 0, 0);
    else
      bitmap.BlendInto(tile.dc, 5, 5, 1, 1, 0, 0);
    EXPECT_EQ(tile.Word(5, 5), Rgb(c.expected, c.expected, c.expected))
        << c.over << " over " << c.under << " T " << c.t << (c.linear ? " linear" : " plain");
  }
}

TEST(SkinBlend, EveryBlendFollowsItsFormulaPerChannel) {
  const std::uint32_t background = Rgb(10, 128, 250);
  const std::uint32_t colour = Rgb(240, 3, 77);
  // Covers both ends, their nearest neighbours and some values between, since the ends are where a
  // rounding slip shows.
  for (std::int32_t t : {0, 1, 64, 128, 200, 254, 255}) {
    Tile tile;
    tile.surface.Fill(background);
    CSkinBitmap bitmap(u"b", 0);
    bitmap.LoadStored(RawImage(2, 1,
                               {static_cast<std::uint32_t>(t) << 24 | colour,
                                static_cast<std::uint32_t>(t) << 24 | colour}));
    bitmap.BlendInto(tile.dc, 0, 0, 1, 1, 0, 0);
    // Reads the second, identical pixel and writes beside the first result, so the two blends
    // share a tile without touching each other.
    bitmap.BlendIntoLinear(tile.dc, 1, 0, 1, 1, 1, 0);
    std::uint32_t plain = 0, linear = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const std::int32_t p = (colour >> shift) & 0xFF, d = (background >> shift) & 0xFF;
      // Rounds down, not towards zero. For red at T 1, (10 - 240) / 256 is -0.9, which becomes -1
      // and gives 239; cutting the fraction off would leave 240.
      plain |=
          static_cast<std::uint32_t>(p + static_cast<std::int32_t>(std::floor((d - p) * t / 256.0)))
          << shift;
      linear |= GammaChannel(static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(d), t)
                << shift;
    }
    // Full transparency must leave the background exactly. The plain formula would miss it: green
    // from 3 towards 128 adds floor(125 * 255 / 256) = 124 and ends at 127.
    if (t == 255) plain = linear = background;
    EXPECT_EQ(tile.Word(0, 0), plain) << "plain T " << t;
    EXPECT_EQ(tile.Word(1, 0), linear) << "linear T " << t;
  }
}

TEST(SkinBlend, TintedMaskMixesTheColourByCoverage) {
  test::PngPicture mask;
  mask.width = 5, mask.colourType = 0, mask.bitDepth = 8, mask.samples = {0, 1, 128, 254, 255};
  CSkinBitmap bitmap(u"m", skins::kCoverageKind);
  bitmap.LoadStored(PngImage(mask, skins::kCoverageKind));
  // The sample is kept as it was in the file, with no gamma applied on loading.
  ASSERT_EQ(bitmap.BytePixelAt(2, 0), 128);
  Tile tile;
  const std::uint32_t background = Rgb(20, 90, 200);
  tile.surface.Fill(background);
  bitmap.TintInto(tile.dc, 0, 0, 5, 1, 0, 0,
                  0x00FF8001);  // window colour: red 01, green 80, blue FF
  // The same colour with red and blue swapped into the order of the tile's words.
  const std::uint32_t k = Rgb(0x01, 0x80, 0xFF);
  for (std::int32_t i = 0; i < 5; ++i) {
    // Coverage is the reverse of transparency, so a sample of 128 blends like T 127.
    const std::int32_t s = static_cast<std::int32_t>(mask.samples[static_cast<std::size_t>(i)]);
    std::uint32_t expected = 0;
    for (int shift = 0; shift <= 16; shift += 8)
      expected |= GammaChannel((k >> shift) & 0xFF, (background >> shift) & 0xFF, 255 - s) << shift;
    if (s == 0) expected = background;
    // Full coverage takes the colour as it is. Sent through the linear scale and back, the red of
    // 01 would turn into 0.
    if (s == 255) expected = k;
    EXPECT_EQ(tile.Word(i, 0), expected) << "coverage " << s;
  }
  // A coverage mask is no colour image, and a colour image no mask: neither draws the other way.
  tile.surface.Fill(background);
  bitmap.BlendInto(tile.dc, 0, 0, 5, 1, 0, 0);
  CSkinBitmap colourImage(u"c", 0);
  colourImage.LoadStored(RawImage(1, 1, {0}));
  // The raw pixel 0 is opaque black, so drawing it would be visible. One look at (0, 0) after both
  // calls serves for both refusals.
  colourImage.TintInto(tile.dc, 0, 0, 1, 1, 0, 0, 0xFFFFFF);
  EXPECT_EQ(tile.Word(0, 0), background);
}

TEST(SkinBlend, ByteFromLinearRoundTrips) {
  const auto& g = skins::Gamma();
  EXPECT_EQ(g.linearFromByte[128], 3597);
  EXPECT_EQ(g.linearFromByte[255], 16384);
  for (std::uint32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(g.linearFromByte[i], Lin(i));
    // The linear values of bytes 1 and 2 are about 0.08 and 0.38, which both round to 0, so they
    // cannot be told from black on the way back.
    EXPECT_EQ(skins::ByteFromLinear(g, g.linearFromByte[i]), (i == 1 || i == 2) ? 0u : i) << i;
  }
}

TEST(SkinBlend, ClippingShiftsTheSourceAndKeepsInsideTheImage) {
  // A 4 x 4 image whose pixel at (i, j) carries 10 * j + i.
  std::vector<std::uint32_t> pixels;
  // The added 1 makes the values run from 1 to 34, so no pixel equals the 0 that marks an
  // untouched word. All have T 0 and are copied unchanged.
  for (std::uint32_t j = 0; j < 4; ++j)
    for (std::uint32_t i = 0; i < 4; ++i) pixels.push_back(10 * j + i + 1);
  struct Case {
    const char* what;
    platform::RECT clip;
    platform::POINT origin;
    std::int32_t x, y, w, h, srcX, srcY;
    std::vector<std::pair<platform::POINT, std::uint32_t>>
        expect;  // logical point -> word (0: untouched)
  };
  // When the start is cut off, the source has to move by the same amount. Drawing at x = 10 with a
  // clip from 12 skips two columns, so (12, 0) shows pixel (2, 0), which is 3. A source start of
  // -1 works the other way: (5, 5) stays empty and (6, 6) gets pixel (0, 0).
  const Case cases[] = {
      {"left of the clip",
       {12, 0, 128, 128},
       {0, 0},
       10,
       0,
       4,
       1,
       0,
       0,
       {{{11, 0}, 0}, {{12, 0}, 3}, {{13, 0}, 4}, {{14, 0}, 0}}},
      {"above the clip",
       {0, 6, 128, 128},
       {0, 0},
       0,
       5,
       1,
       3,
       0,
       0,
       {{{0, 5}, 0}, {{0, 6}, 11}, {{0, 7}, 21}, {{0, 8}, 0}}},
      {"through a viewport", {0, 0, 128, 128}, {20, 30}, 1, 1, 1, 1, 2, 3, {{{1, 1}, 33}}},
      {"wholly outside", {0, 0, 8, 8}, {0, 0}, 9, 9, 4, 4, 0, 0, {{{9, 9}, 0}, {{7, 7}, 0}}},
      {"past the image's edge",
       {0, 0, 128, 128},
       {0, 0},
       0,
       0,
       6,
       6,
       2,
       2,
       {{{1, 1}, 34}, {{2, 2}, 0}, {{2, 0}, 0}}},
      {"before the image's start",
       {0, 0, 128, 128},
       {0, 0},
       5,
       5,
       2,
       2,
       -1,
       -1,
       {{{5, 5}, 0}, {{6, 6}, 1}}},
  };
  CSkinBitmap bitmap(u"b", 0);
  bitmap.LoadStored(RawImage(4, 4, pixels));
  for (const Case& c : cases) {
    // A clip can only be narrowed, so a tile reused from the case before would keep that case's
    // clip as well as its pixels.
    Tile tile;
    tile.dc.SetViewportOrg(c.origin);
    tile.dc.IntersectClipRect(platform::RECT{c.clip.left, c.clip.top, c.clip.right, c.clip.bottom});
    bitmap.BlendInto(tile.dc, c.x, c.y, c.w, c.h, c.srcX, c.srcY);
    for (const auto& [point, word] : c.expect)
      EXPECT_EQ(tile.Word(point.x, point.y), word) << c.what << " at " << point.x << "," << point.y;
  }
}

TEST(SkinBitmapFiles, LoadsPngAndBmpWithMasksKeysAndCoverage) {
  test::TempFolder folder;
  test::PngPicture png;
  png.width = 2, png.colourType = 6, png.bitDepth = 8, png.samples = {1, 2, 3, 255, 4, 5, 6, 0};
  test::WriteFileBytes(folder / "knob.PNG", test::EncodePng(png));
  CSkinBitmap fromPng(u"knob", 0);
  // LoadFile returns true on failure, hence the reversed checks. The last two arguments name the
  // pixel that holds the key colour; -1 means there is none.
  ASSERT_FALSE(fromPng.LoadFile(folder / "knob.PNG", -1, -1));
  EXPECT_EQ(fromPng.PixelAt(0, 0), 0x00010203u);
  // Alpha 0 becomes T 255, and the colour beneath it is kept.
  EXPECT_EQ(fromPng.PixelAt(1, 0), 0xFF040506u);
  EXPECT_EQ(fromPng.PixelAt(2, 0), 0u);  // outside

  const std::vector<std::uint32_t> colours{Rgb(30, 60, 91), Rgb(1, 2, 3), Rgb(30, 60, 91),
                                           Rgb(9, 9, 9)};
  test::WriteFileBytes(folder / "a.bmp", test::EncodeBmp24(2, 2, colours));
  test::WriteFileBytes(
      folder / "a_mask.bmp",
      test::EncodeBmp24(2, 2, {Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(128, 7, 7), Rgb(0, 255, 255)}));
  test::WriteFileBytes(folder / "b.bmp", test::EncodeBmp24(2, 2, colours));
  // A mask smaller than its image covers what it reaches; the rest stays opaque.
  test::WriteFileBytes(folder / "c.bmp", test::EncodeBmp24(2, 2, colours));
  test::WriteFileBytes(folder / "c_mask.bmp", test::EncodeBmp24(1, 1, {Rgb(200, 0, 0)}));

  CSkinBitmap masked(u"a", 0), keyed(u"b", 0), opaque(u"b", 0),
      coverage(u"b", skins::kCoverageKind), small(u"c", 0);
  // The key at (0, 0) is passed here too, but a_mask.bmp lies beside the image and takes its
  // place: pixel (0, 0) stays opaque.
  ASSERT_FALSE(masked.LoadFile(folder / "a.bmp", 0, 0));
  ASSERT_FALSE(keyed.LoadFile(folder / "b.bmp", 0, 0));
  // One negative coordinate is enough to switch the key colour off.
  ASSERT_FALSE(opaque.LoadFile(folder / "b.bmp", -1, 0));
  ASSERT_FALSE(coverage.LoadFile(folder / "b.bmp", 0, 0));
  ASSERT_FALSE(small.LoadFile(folder / "c.bmp", -1, -1));
  EXPECT_EQ(masked.PixelAt(0, 0), colours[0]);
  EXPECT_EQ(masked.PixelAt(1, 0), 0xFF000000u | colours[1]);
  // T is the red channel of the mask, here 128; its green and blue of 7 play no part.
  EXPECT_EQ(masked.PixelAt(0, 1), 0x80000000u | colours[2]);
  EXPECT_EQ(keyed.PixelAt(0, 0), 0xFF000000u);
  // Every pixel of the key colour goes, not just the one named, and its colour is cleared to black
  // along with it.
  EXPECT_EQ(keyed.PixelAt(0, 1), 0xFF000000u);
  EXPECT_EQ(keyed.PixelAt(1, 0), colours[1]);
  EXPECT_EQ(opaque.PixelAt(0, 0), colours[0]);
  EXPECT_EQ(coverage.BytePixelAt(0, 0), 60);
  // A coverage image is read with BytePixelAt; PixelAt answers 0 for it.
  EXPECT_EQ(coverage.PixelAt(0, 0), 0u);
  EXPECT_EQ(small.PixelAt(0, 0), 0xC8000000u | colours[0]);
  EXPECT_EQ(small.PixelAt(1, 1), colours[3]);

  // Missing and undecodable files fail and leave no pixels.
  test::WriteFileBytes(folder / "broken.png", {0x89, 'P', 'N', 'G'});
  for (const char* name : {"none.png", "none.bmp", "broken.png"}) {
    CSkinBitmap bitmap(u"x", 0);
    EXPECT_TRUE(bitmap.LoadFile(folder / name, -1, -1)) << name;
    EXPECT_FALSE(bitmap.HasPixels()) << name;
  }
}

TEST(SkinBitmapFiles, OpaqueCopyIsBlackWhereverTransparent) {
  CSkinBitmap bitmap(u"bg", 0);
  // Opaque, barely transparent and invisible. The middle one shows that nothing is mixed: T 1
  // already turns the pixel black.
  bitmap.LoadStored(RawImage(3, 1, {0x00123456, 0x01ABCDEF, 0xFF777777}));
  const platform::Surface& copy = bitmap.GetGdiBitmap();
  ASSERT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.Pixel(0, 0), 0x123456u);
  EXPECT_EQ(copy.Pixel(1, 0), 0u);
  EXPECT_EQ(copy.Pixel(2, 0), 0u);
}

TEST(SkinBitmapStored, DamagedStoredImagesNeverReachPastTheirPixels) {
  // Fewer raw pixels than the size: the rest is invisible; more: only width x height are used.
  CSkinBitmap shortRaw(u"s", 0);
  shortRaw.LoadStored(RawImage(2, 2, {1, 2}));
  EXPECT_EQ(shortRaw.PixelAt(1, 0), 2u);
  // A pixel the data did not supply has T 255, so it does not draw.
  EXPECT_EQ(shortRaw.PixelAt(1, 1), 0xFF000000u);
  CSkinBitmap longRaw(u"l", 0);
  longRaw.LoadStored(RawImage(1, 1, {5, 6, 7, 8}));
  EXPECT_EQ(longRaw.Width(), 1);
  EXPECT_EQ(longRaw.PixelAt(0, 0), 5u);
  // Sizes no buffer should be made for, and PNG data that is not PNG, give no pixels.
  for (auto [w, h] : {std::pair{0, 4}, {-3, 4}, {70000, 70000}, {65536, 65536}}) {
    CSkinBitmap bitmap(u"x", 0);
    bitmap.LoadStored(RawImage(w, h, {1}));
    EXPECT_FALSE(bitmap.HasPixels()) << w << " x " << h;
  }
  StoredSkinImage notPng;
  notPng.width = 4, notPng.height = 4, notPng.bytes = {1, 2, 3};
  CSkinBitmap bitmap(u"x", 0);
  bitmap.LoadStored(notPng);
  EXPECT_FALSE(bitmap.HasPixels());
  Tile tile;
  // Drawing an image without pixels has to leave the tile as it was.
  bitmap.BlendInto(tile.dc, 0, 0, 4, 4, 0, 0);
  EXPECT_EQ(tile.Word(0, 0), 0u);
}

// --- animation bitmaps ---

struct DescriptorCase {
  const char* text;
  platform::POINT frame;
  std::int32_t lastFrame;
  std::int32_t type;
  // Stays -1 when the descriptor gives no response that is recognised.
  std::int32_t mouseResponse;
};

TEST(AnimBitmapDescriptor, FramesTypesAndResponsesFromTheFileBeside) {
  test::TempFolder folder;
  test::PngPicture strip;
  strip.width = 64, strip.height = 640, strip.colourType = 0, strip.bitDepth = 1;
  strip.samples.assign(64 * 640, 1);
  test::WriteFileBytes(folder / "strip.png", test::EncodePng(strip));
  // The image is 64 x 640, so a frame height of 64 gives ten frames and a last index of 9. Sizes
  // beyond the image are cut to it: 80 x 80 becomes 64 x 80 with eight frames. A height of 0 gives
  // one frame instead of a division by zero. A line with too few numbers is ignored, and a later
  // frame_size replaces an earlier one.
  const DescriptorCase cases[] = {
      {"frame_size 64,64", {64, 64}, 9, 1, -1},
      {"frame_size 80 80", {64, 80}, 7, 1, -1},
      {"", {64, 640}, 0, 1, -1},
      {"frame_size 10 0", {10, 0}, 0, 1, -1},
      {"frame_size 1 1", {1, 1}, 639, 1, -1},
      {"frame_size 99999999999 99999999999", {64, 640}, 0, 1, -1},
      {"type animated\r\ntype slider", {64, 640}, 0, 0, -1},
      {"type Knob\ntype bargraph\ntype Knob", {64, 640}, 0, 3, -1},
      {"mouse_response horizontal", {64, 640}, 0, 1, 1},
      {"tiled false", {64, 640}, 0, 1, 1},
      {"tiled true", {64, 640}, 0, 1, 0},
      {"orientation Vertical", {64, 640}, 0, 1, -1},
      {"; frame_size 8 8\nframe_size 10 ; 10", {64, 640}, 0, 1, -1},
      {"frame_size 32 32\nframe_size 16 16", {16, 16}, 39, 1, -1},
  };
  for (const DescriptorCase& c : cases) {
    // The same file is written again for the next case, while the image beside it stays as it is.
    test::WriteFileBytes(folder / "strip.txt",
                         std::vector<std::uint8_t>(c.text, c.text + std::strlen(c.text)));
    CAnimBitmap bitmap(u"strip", 0);
    ASSERT_FALSE(bitmap.ReadDescriptor(folder / "strip.png")) << c.text;
    EXPECT_EQ(bitmap.frameSize, c.frame) << c.text;
    EXPECT_EQ(bitmap.lastFrame, c.lastFrame) << c.text;
    EXPECT_EQ(bitmap.type, c.type) << c.text;
    EXPECT_EQ(bitmap.mouseResponse, c.mouseResponse) << c.text;
  }
}

TEST(AnimBitmapDescriptor, PaddingHandleAndKeyColour) {
  test::TempFolder folder;
  test::WriteFileBytes(folder / "h.bmp",
                       test::EncodeBmp24(20, 10, std::vector<std::uint32_t>(200, 0x203040)));
  const std::string text =
      "padding 1 2 3 4\nhandle_rect 2,3,8,9\nhandle_range 5 40\nsegment_count 12\n"
      "transparent_pixel 0 0\nframe_size 10,10\nhandle_rect 2 3 500 9";
  test::WriteFileBytes(folder / "h.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  CAnimBitmap bitmap(u"h", 0);
  ASSERT_FALSE(bitmap.ReadDescriptor(folder / "h.bmp"));
  // The four paddings are top, bottom, left and right: the width is 10 + 3 + 4 = 17 and the height
  // 10 + 1 + 2 = 13. The frame size comes after the padding in the text, so the order of lines
  // does not matter here.
  EXPECT_EQ(bitmap.GetPaddedFrameSize(), (platform::POINT{17, 13}));
  // Left and top padding, the place of the frame inside its padded area.
  EXPECT_EQ(bitmap.GetPaddingOffset(), (platform::POINT{3, 1}));
  EXPECT_EQ(bitmap.GetHandleRange(), (platform::POINT{5, 40}));
  EXPECT_EQ(bitmap.segmentCount, 12);
  EXPECT_EQ(bitmap.handleRect, (platform::RECT{2, 3, 20, 9}));  // kept inside the image
  EXPECT_EQ(bitmap.PixelAt(5, 5), 0xFF000000u);                 // the key colour is everywhere

  CAnimBitmap missing(u"gone", 0);
  EXPECT_TRUE(missing.ReadDescriptor(folder / "gone.png"));
}

TEST(AnimBitmapDescriptor, TokensAndNumbers) {
  // Separators are not merged: two commas in a row enclose an empty token, and a leading space
  // puts one in front.
  EXPECT_EQ(skins::SplitDescriptorLine("a,,b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(skins::SplitDescriptorLine(" a"), (std::vector<std::string>{"", "a"}));
  EXPECT_EQ(skins::SplitDescriptorLine("a ;x y"), (std::vector<std::string>{"a"}));
  // Differs from the line before in that nothing follows the ;x, and there it stays a token.
  EXPECT_EQ(skins::SplitDescriptorLine("a ;x"), (std::vector<std::string>{"a", ";x"}));
  EXPECT_EQ(skins::DescriptorNumber("  12px"), 12);
  // A minus sign is not a digit, so reading stops before any number has begun.
  EXPECT_EQ(skins::DescriptorNumber("-5"), 0);
  // Too large a number stops at the highest 32-bit value; 4294967296 is 2 to the power 32 and
  // would otherwise wrap to 0.
  EXPECT_EQ(skins::DescriptorNumber("4294967296"), 2147483647);
}

TEST(AnimBitmapStored, StoredLayoutIsKeptInsideTheImage) {
  test::PngPicture png;
  png.width = 4, png.height = 12, png.colourType = 0, png.bitDepth = 8;
  png.samples.assign(48, 7);
  StoredSkinImage stored = PngImage(png);
  stored.width = 1000, stored.height = 1000;  // the PNG's own size wins
  // The handle rectangle -4, 2, 99, 99 is cut to the 4 x 12 image. Frames of 4 x 4 make three in
  // that height, so a last frame of 1000 becomes 2.
  stored.layout = {5, 3, 50, 0, -4, 2, 99, 99, 4, 4, 1000, 2};
  stored.padding = {1, 2, -3, 4};
  CAnimBitmap bitmap(u"k", 0);
  bitmap.LoadStored(stored);
  EXPECT_EQ(bitmap.Width(), 4);
  EXPECT_EQ(bitmap.Height(), 12);
  EXPECT_EQ(bitmap.frameSize, (platform::POINT{4, 4}));
  EXPECT_EQ(bitmap.lastFrame, 2);
  EXPECT_EQ(bitmap.handleRect, (platform::RECT{0, 2, 4, 12}));
  EXPECT_EQ(bitmap.padding, (std::array<std::int32_t, 4>{1, 2, 0, 4}));
  EXPECT_EQ(bitmap.type, 2);
  EXPECT_EQ(bitmap.mouseResponse, 3);

  // Loads again into the same bitmap, and the new layout replaces the old. A negative frame height
  // becomes 0, which leaves no frames to count, so the last index is 0 and not the stored 7.
  stored.layout = {5, 3, 50, 0, 0, 0, 10, 10, 400, -9, 7, 1};
  bitmap.LoadStored(stored);
  EXPECT_EQ(bitmap.frameSize, (platform::POINT{4, 0}));
  EXPECT_EQ(bitmap.lastFrame, 0);
}

TEST(AnimBitmapSharing, TheLastReferenceFreesTheImage) {
  // The reference takes over the new bitmap; nothing else in the test deletes it.
  skins::AnimRef first(new CAnimBitmap(u"shared", 0));
  first->LoadStored(RawImage(1, 1, {42}));
  {
    skins::AnimRef second = first;
    skins::AnimRef third;
    // Assigning to an empty reference counts just as copying does, which makes three holders.
    // Leaving the block drops two of them.
    third = second;
    EXPECT_EQ(first.get(), third.get());
    EXPECT_EQ(first->References(), 3);
    EXPECT_EQ(third->PixelAt(0, 0), 42u);
  }
  EXPECT_EQ(first->References(), 1);
  // A move hands the count over without raising it and leaves the source empty.
  skins::AnimRef moved = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_EQ(moved->References(), 1);
  moved.Reset();  // deletes: the sanitizer build reports a leak otherwise, a double free if twice
  EXPECT_FALSE(moved);
}

}  // namespace
}  // namespace quillon
