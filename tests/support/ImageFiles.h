#pragma once
// Image files written by the tests themselves, so that the readers are checked against bytes made
// independently of them: PNG through libpng's write API (every colour type and bit depth,
// palettes, transparency chunks, interlacing) and Windows bitmaps by hand. No test framework
// inside (fuzz seed writers use it too).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

struct PngPicture {
  std::int32_t width = 1;
  std::int32_t height = 1;
  int colourType = 0;  // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  int bitDepth = 8;
  bool interlaced = false;
  // Samples in PNG order (grey / R, G, B / index, then alpha), one row after another, each of
  // `bitDepth` bits.
  std::vector<std::uint16_t> samples;
  std::vector<std::array<std::uint8_t, 3>> palette;  // R, G, B
  std::vector<std::uint8_t> paletteAlpha;            // tRNS for palette images
  std::optional<std::array<std::uint16_t, 3>> key;   // tRNS for grey ([0]) and RGB images
};

int PngChannels(int colourType);
std::vector<std::uint8_t> EncodePng(const PngPicture& picture);
// An 8-bit RGB film strip of `frames` frames of side x side, one above the other, frame k all in
// colour(k) (0x00RRGGBB): a skin image whose frame shows on the screen by its colour.
PngPicture FilmStrip(std::int32_t side, std::int32_t frames,
                     const std::function<std::uint32_t(std::int32_t)>& colour);

// The byte offsets at which each chunk of a PNG starts, and its end.
std::vector<std::size_t> PngChunkBoundaries(const std::vector<std::uint8_t>& png);
// A raw chunk (length, type, data, CRC) for building damaged files by hand.
std::vector<std::uint8_t> PngChunk(const std::string& type, const std::vector<std::uint8_t>& data);
// The PNG signature, an IHDR of the given size (8-bit RGB) and a short image stream, valid CRCs.
std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t width, std::uint32_t height);

// A bottom-up 24-bit BMP of 0x00RRGGBB pixels, top row first.
std::vector<std::uint8_t> EncodeBmp24(std::int32_t width, std::int32_t height,
                                      const std::vector<std::uint32_t>& pixels);
// An 8-bit palette BMP (rows top-down when `topDown`), palette of 0x00RRGGBB.
std::vector<std::uint8_t> EncodeBmp8(std::int32_t width, std::int32_t height,
                                     const std::vector<std::uint8_t>& indices,
                                     const std::vector<std::uint32_t>& palette, bool topDown);

}  // namespace quillon::test
