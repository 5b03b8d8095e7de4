#pragma once
// PNG input for skin images, through libpng. Every colour type and bit depth libpng accepts,
// interlaced or not, decodes to 8-bit samples and then to the skin pixel layout:
//   32-bit words 0xTTRRGGBB, T = 255 - alpha (0 opaque, 255 invisible), rows top first;
//   or one byte a pixel (8-bit coverage): grey, else blue for RGB, else green for RGBA.
// Images wider or taller than kMaxPngSide, or of kMaxPngPixels or more, are refused before any
// pixel memory is taken. Warnings and errors never reach the host's standard error.
// Any thread; each call decodes on its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/gfx/RectPoint.h"

namespace quillon::platform {

inline constexpr std::uint32_t kMaxPngSide = 32768;
inline constexpr std::uint64_t kMaxPngPixels = std::uint64_t{1} << 24;

enum class PixelDepth { bits32, bits8 };

enum class PngResult {
  ok,
  undecodable,  // missing or unreadable file, not a PNG, truncated or corrupt: nothing written
  tooLarge,     // the pixel buffer is refused or cannot be allocated: nothing written
};

struct DecodedImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;  // bits32: width x height words
  std::vector<std::uint8_t> bytes;    // bits8: width x height bytes
};

// On ok `out` is replaced; on any failure it keeps what it held.
PngResult ReadPngFile(const std::filesystem::path& path, DecodedImage& out, PixelDepth depth);
PngResult ReadPngMemory(std::span<const std::uint8_t> data, DecodedImage& out, PixelDepth depth);

// The width and height a PNG's header states, without decoding (nothing when it is no PNG header).
std::optional<POINT> PngImageSize(std::span<const std::uint8_t> data);

// Converts rows already decoded by libpng with the transforms above (colour type 0, 2, 4 or 6
// after them, 8-bit samples stored blue first, alpha inverted) into `out`, which holds
// width x height elements of the chosen depth.
void ConvertPngRows(const std::uint8_t* const* rows, std::int32_t width, std::int32_t height,
                    int colourType, DecodedImage& out, PixelDepth depth);

}  // namespace quillon::platform
