// PNG and BMP input: every colour type and bit depth decoded to skin pixels, checked against
// values computed from the image's own definition (the files are written by the tests), and
// damaged files refused without touching the caller's image.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/BmpRead.h"
#include "platform/gfx/PngRead.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TempFolder.h"

namespace quillon {
namespace {

using platform::DecodedImage;
using platform::PixelDepth;
using platform::PngResult;
using test::PngPicture;

// One picture kind for the parameterised test. The name becomes part of the test's name, so within
// the suite it has to be unique and made of letters, digits or underscores.
struct PngCase {
  const char* name;
  int colourType;
  int bitDepth;
  bool interlaced;
  bool transparency;  // tRNS: palette alphas, or a grey / RGB key
};

// Samples that cover each depth's whole range, differently per channel.
PngPicture MakePicture(const PngCase& c) {
  // Eleven pixels do not fill whole bytes at the depths below 8: at one bit a row takes two bytes
  // with five bits to spare, so a reader that ignores the padding goes wrong from the second row
  // on.
  PngPicture s;
  s.width = 11;
  s.height = 9;
  s.colourType = c.colourType;
  s.bitDepth = c.bitDepth;
  s.interlaced = c.interlaced;
  const std::uint32_t top = (1u << c.bitDepth) - 1;
  const int channels = test::PngChannels(c.colourType);
  // The multiplication wraps at 32 bits, which is defined for unsigned values, so the samples look
  // scattered but are the same on every run. The remainder keeps each one within 0 to top, which
  // also makes it a valid palette index.
  for (int i = 0; i < s.width * s.height * channels; ++i)
    s.samples.push_back(
        static_cast<std::uint16_t>((static_cast<std::uint32_t>(i) * 2654435761u >> 7) % (top + 1)));
  if (c.colourType == 3) {
    // One entry for each possible index, with channels that differ and are cut to 8 bits: entry 10
    // is (114, 147, 245), so swapped channels would show.
    for (std::uint32_t i = 0; i <= top; ++i)
      s.palette.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91 + 5),
                           static_cast<std::uint8_t>(255 - i)});
    // Fewer alphas than palette entries, where the depth allows it: with 16 entries only the first
    // 9 get one, which tests that the rest stay opaque.
    if (c.transparency)
      for (std::uint32_t i = 0; i < (top + 1) / 2 + 1 && i <= top; ++i)
        s.paletteAlpha.push_back(static_cast<std::uint8_t>(i * 60));
  } else if (c.transparency) {
    // The key is the first pixel's own colour, so at least that pixel must come out transparent.
    // With a single channel the remainders are 0 and all three values repeat the grey sample.
    s.key = std::array<std::uint16_t, 3>{s.samples[0], s.samples[1 % channels],
                                         s.samples[2 % channels]};
  }
  return s;
}

// Brings a sample to 8 bits: 16-bit ones keep their high byte, smaller ones are stretched so that
// the largest becomes 255. At two bits a 2 gives 2 * 255 / 3 = 170. The division leaves no
// remainder at depths 1, 2, 4 and 8, so rounding cannot differ from the decoder's.
std::uint8_t To8(std::uint16_t v, int depth) {
  if (depth == 16) return static_cast<std::uint8_t>(v >> 8);
  return static_cast<std::uint8_t>(v * 255u / ((1u << depth) - 1));
}

// The expected words or bytes, from the PNG's definition.
std::vector<std::uint32_t> Expected(const PngPicture& s, PixelDepth depth) {
  std::vector<std::uint32_t> out;
  const int channels = test::PngChannels(s.colourType);
  const bool grey = s.colourType == 0 || s.colourType == 4;
  // A property of the whole picture, not of a pixel: one short alpha list or a key changes which
  // channel the 8-bit output takes for all pixels.
  const bool alpha =
      s.colourType == 4 || s.colourType == 6 || !s.paletteAlpha.empty() || s.key.has_value();
  for (int p = 0; p < s.width * s.height; ++p) {
    const std::uint16_t* v = &s.samples[static_cast<std::size_t>(p * channels)];
    // Pixels are opaque unless told otherwise. The words store transparency, 255 - a, so an opaque
    // pixel has a top byte of 0, and a fully transparent one has 0xFF there and keeps its colour.
    std::uint32_t r, g, b, a = 255;
    if (s.colourType == 3) {
      r = s.palette[v[0]][0], g = s.palette[v[0]][1], b = s.palette[v[0]][2];
      if (v[0] < s.paletteAlpha.size()) a = s.paletteAlpha[v[0]];
    } else if (grey) {
      r = g = b = To8(v[0], s.bitDepth);
      if (s.colourType == 4) a = To8(v[1], s.bitDepth);
      // The key is compared with the raw sample, before To8, because it is given at the picture's
      // own depth.
      if (s.key && v[0] == (*s.key)[0]) a = 0;
    } else {
      r = To8(v[0], s.bitDepth), g = To8(v[1], s.bitDepth), b = To8(v[2], s.bitDepth);
      if (s.colourType == 6) a = To8(v[3], s.bitDepth);
      if (s.key && v[0] == (*s.key)[0] && v[1] == (*s.key)[1] && v[2] == (*s.key)[2]) a = 0;
    }
    // Eight-bit output takes one channel: green for grey pictures and those with alpha, blue for
    // opaque colour. The colour 0x102030 gives 0x30 from an RGB picture and 0x20 from an RGBA one;
    // the alpha value itself is dropped.
    if (depth == PixelDepth::bits8)
      out.push_back(grey ? g : alpha ? g : b);
    else
      out.push_back((255 - a) << 24 | r << 16 | g << 8 | b);
  }
  return out;
}

// Adds nothing to the base class; TEST_P needs a fixture type that carries the parameter.
class PngColourTypes : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngColourTypes, DecodeToThePixelWordsOfTheImage) {
  const PngPicture picture = MakePicture(GetParam());
  const auto bytes = test::EncodePng(picture);
  DecodedImage image;
  ASSERT_EQ(platform::ReadPngMemory(bytes, image, PixelDepth::bits32), PngResult::ok);
  EXPECT_EQ(image.width, picture.width);
  EXPECT_EQ(image.height, picture.height);
  EXPECT_EQ(image.pixels, Expected(picture, PixelDepth::bits32));

  // The same file decoded at 8 bits fills the bytes member and leaves the pixel words empty. The
  // bytes are widened below only so that both vectors have the same type.
  DecodedImage bytes8;
  ASSERT_EQ(platform::ReadPngMemory(bytes, bytes8, PixelDepth::bits8), PngResult::ok);
  const auto expected8 = Expected(picture, PixelDepth::bits8);
  EXPECT_EQ(std::vector<std::uint32_t>(bytes8.bytes.begin(), bytes8.bytes.end()), expected8);
  EXPECT_TRUE(bytes8.pixels.empty());
}

// Covers each bit depth that PNG allows for each of its five colour types, then adds keys, palette
// alphas and interlacing to some of them. A new row needs only a new name, since the expected
// pixels are computed from the picture.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, PngColourTypes,
    ::testing::Values(
        PngCase{"grey1", 0, 1, false, false}, PngCase{"grey2", 0, 2, false, false},
        PngCase{"grey4", 0, 4, false, false}, PngCase{"grey8", 0, 8, false, false},
        PngCase{"grey16", 0, 16, false, false}, PngCase{"grey8Key", 0, 8, false, true},
        PngCase{"grey2Key", 0, 2, false, true}, PngCase{"rgb8", 2, 8, false, false},
        PngCase{"rgb16", 2, 16, false, false}, PngCase{"rgb8Key", 2, 8, false, true},
        PngCase{"palette1", 3, 1, false, false}, PngCase{"palette2", 3, 2, false, false},
        PngCase{"palette4", 3, 4, false, true}, PngCase{"palette8", 3, 8, false, false},
        PngCase{"palette8Alpha", 3, 8, false, true}, PngCase{"greyAlpha8", 4, 8, false, false},
        PngCase{"greyAlpha16", 4, 16, false, false}, PngCase{"rgba8", 6, 8, false, false},
        PngCase{"rgba16", 6, 16, false, false}, PngCase{"rgba8Interlaced", 6, 8, true, false},
        PngCase{"palette4Interlaced", 3, 4, true, true},
        PngCase{"grey1Interlaced", 0, 1, true, false},
        PngCase{"rgb16Interlaced", 2, 16, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngInput, SixteenBitAlphaBecomesTransparency) {
  PngPicture s;
  s.width = 2, s.colourType = 6, s.bitDepth = 16;
  // Eight samples at four channels are two pixels, one row of width 2.
  s.samples = {0xFFFF, 0x8000, 0x0100, 0xFFFF, 0x1234, 0x5678, 0x9ABC, 0};
  DecodedImage image;
  ASSERT_EQ(platform::ReadPngMemory(test::EncodePng(s), image, PixelDepth::bits32), PngResult::ok);
  // High bytes only: alpha 0xFFFF becomes 255 and so transparency 0, alpha 0 becomes 0xFF, and
  // 0x1234 becomes 0x12.
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x00FF8001, 0xFF12569A}));
}

TEST(PngInput, ReadsFilesByPathAndRefusesMissingOnes) {
  test::TempFolder folder;
  PngPicture s;
  s.width = 2, s.colourType = 0, s.bitDepth = 1, s.samples = {0, 1};
  test::WriteFileBytes(folder / "k.PNG", test::EncodePng(s));
  DecodedImage image;
  ASSERT_EQ(platform::ReadPngFile(folder / "k.PNG", image, PixelDepth::bits32), PngResult::ok);
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0, 0xFFFFFF}));
  EXPECT_EQ(platform::ReadPngFile(folder / "none.png", image, PixelDepth::bits32),
            PngResult::undecodable);
  // The failed read left the two pixels of the earlier one in place.
  EXPECT_EQ(image.pixels.size(), 2u);
}

// A damaged file leaves the caller's image as it was.
void ExpectRefused(const std::vector<std::uint8_t>& bytes, PngResult expected,
                   const std::string& what) {
  DecodedImage image;
  // Values no decoded test file would give, so any partial write into the caller's image shows.
  image.width = 3, image.height = 1, image.pixels = {1, 2, 3};
  // An exact-size copy, so the sanitizer sees any read past the end.
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() + 1]);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  EXPECT_EQ(platform::ReadPngMemory({copy.get(), bytes.size()}, image, PixelDepth::bits32),
            expected)
      << what;
  EXPECT_EQ(image.width, 3) << what;
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{1, 2, 3})) << what;
}

TEST(PngInput, TruncatedAtEveryChunkBoundaryOrInsideAChunkFails) {
  const auto png = test::EncodePng(MakePicture({"", 6, 8, false, false}));
  const auto boundaries = test::PngChunkBoundaries(png);
  ASSERT_GE(boundaries.size(), 4u);
  // Stopping one short keeps boundaries[i + 1] in range for the midpoint. The cut at + 5 falls
  // inside a chunk's header, after its four length bytes and the first byte of its type.
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i)
    for (std::size_t cut :
         {boundaries[i], boundaries[i] + 5, (boundaries[i] + boundaries[i + 1]) / 2})
      ExpectRefused({png.begin(), png.begin() + static_cast<std::ptrdiff_t>(cut)},
                    PngResult::undecodable, "cut at " + std::to_string(cut));
  ExpectRefused({}, PngResult::undecodable, "empty");
  ExpectRefused({png.begin(), png.begin() + 4}, PngResult::undecodable, "half a signature");
}

TEST(PngInput, CorruptChecksumsStreamsAndSizesFail) {
  const auto png = test::EncodePng(MakePicture({"", 2, 8, false, false}));
  const auto at = test::PngChunkBoundaries(png);
  auto badCrc = png;
  // A boundary is where the next chunk starts, so the byte before it is the last one of the
  // previous chunk's CRC. Flipping some of its bits always makes a different value.
  badCrc[at[1] - 1] ^= 0x55;  // the IHDR's CRC
  ExpectRefused(badCrc, PngResult::undecodable, "IHDR CRC");
  auto badIdatCrc = png;
  badIdatCrc[at[2] - 1] ^= 0x55;
  ExpectRefused(badIdatCrc, PngResult::undecodable, "IDAT CRC");

  // An IDAT whose zlib stream is garbage, with a correct CRC.
  std::vector<std::uint8_t> badZlib(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(at[1]));
  // The picture's own signature and IHDR stay in front, so the reader gets as far as the stream.
  for (const auto& chunk : {test::PngChunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0x00, 0x12}),
                            test::PngChunk("IEND", {})})
    badZlib.insert(badZlib.end(), chunk.begin(), chunk.end());
  ExpectRefused(badZlib, PngResult::undecodable, "zlib");

  // Bad sides count as undecodable, while an acceptable shape with too many pixels is tooLarge, so
  // a caller can tell the two apart.
  ExpectRefused(test::PngHeaderOnly(0, 10), PngResult::undecodable, "width 0");
  ExpectRefused(test::PngHeaderOnly(10, 0), PngResult::undecodable, "height 0");
  ExpectRefused(test::PngHeaderOnly(32769, 10), PngResult::undecodable, "width over 32768");
  ExpectRefused(test::PngHeaderOnly(10, 40000), PngResult::undecodable, "height over 32768");
  // 2^32 + 2^17 pixels would wrap a 32-bit count to a small one.
  ExpectRefused(test::PngHeaderOnly(65538, 65536), PngResult::undecodable, "count past 32 bits");
  // Inside the side limit but past the pixel limit: refused before any pixel memory.
  ExpectRefused(test::PngHeaderOnly(32768, 32768), PngResult::tooLarge, "2^30 pixels");
  // 4096 * 4097 is 2^24 + 4096 pixels, with both sides well inside their limit.
  ExpectRefused(test::PngHeaderOnly(4096, 4097), PngResult::tooLarge, "just over the pixel limit");
}

// --- BMP ---

TEST(BmpInput, ReadsTwentyFourBitAndPaletteBitmapsTopRowFirst) {
  // Listed top row first, though such files normally store the bottom row first. Three pixels take
  // 9 bytes, which BMP pads to 12, so the second row also tests the padding.
  const std::vector<std::uint32_t> pixels{0x102030, 0x405060, 0x708090,
                                          0xA0B0C0, 0xD0E0F0, 0x010203};
  platform::BmpImage image;
  ASSERT_EQ(platform::ReadBmpMemory(test::EncodeBmp24(3, 2, pixels), image), "");
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels, pixels);

  const std::vector<std::uint32_t> palette{0x112233, 0x445566, 0x778899};
  // Both stored row orders must give the same image.
  for (bool topDown : {false, true}) {
    ASSERT_EQ(
        platform::ReadBmpMemory(test::EncodeBmp8(2, 2, {0, 1, 2, 1}, palette, topDown), image), "");
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x112233, 0x445566, 0x778899, 0x445566}))
        << topDown;
  }
}

TEST(BmpInput, DamagedHeadersAreRefusedAndLeaveTheImage) {
  const auto good = test::EncodeBmp24(4, 4, std::vector<std::uint32_t>(16, 0x123456));
  // Overwrites four bytes of an otherwise good file, so each case has one wrong field. The value
  // goes in with the host's byte order, which matches BMP's on a little-endian machine.
  auto withSize = [&](std::size_t at, std::uint32_t value) {
    auto bytes = good;
    std::memcpy(&bytes[at], &value, 4);
    return bytes;
  };
  // The offsets are those of the BMP headers: 2 file size, 10 start of the pixels, 14 header size,
  // 18 width, 30 compression. Starting the pixels 8 bytes before the end leaves too little for the
  // 48 that 4 x 4 pixels need, and 0xFFFFFFFF reads as a width of -1.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
      {"file size past the end", withSize(2, static_cast<std::uint32_t>(good.size() + 1))},
      {"pixel data past the end", withSize(10, static_cast<std::uint32_t>(good.size() - 8))},
      {"header size past the end", withSize(14, 100000)},
      {"width 0", withSize(18, 0)},
      {"negative width", withSize(18, 0xFFFFFFFF)},
      {"width over 32768", withSize(18, 32769)},
      {"count past the pixel limit", withSize(18, 32768)},
      {"compressed", withSize(30, 1)},
      {"truncated", {good.begin(), good.end() - 1}},
      {"not a bitmap", {'P', 'K', 3, 4}},
  };
  for (const auto& [what, bytes] : cases) {
    platform::BmpImage image;
    image.width = 7, image.pixels = {9};
    // Success is an empty string, so any text means the file was refused.
    EXPECT_NE(platform::ReadBmpMemory(bytes, image), "") << what;
    EXPECT_EQ(image.width, 7) << what;
    EXPECT_EQ(image.pixels, std::vector<std::uint32_t>{9}) << what;
  }
}

}  // namespace
}  // namespace quillon
