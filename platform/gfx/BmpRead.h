#pragma once
// Windows bitmap (BMP) input for skin images: uncompressed 1, 4, 8, 16, 24 and 32 bits per
// pixel, the 12-byte core header and the 40-byte and longer info headers, bit-field masks for 16
// and 32 bits, bottom-up or top-down rows. Pixels come out as 0x00RRGGBB words, top row first.
// A header that claims more bytes than the file holds, sizes of 0 or over kMaxBmpSide, or
// kMaxBmpPixels pixels or more are refused before pixel memory is taken. Any thread.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quillon::platform {

inline constexpr std::int32_t kMaxBmpSide = 32768;
inline constexpr std::uint64_t kMaxBmpPixels = std::uint64_t{1} << 24;

struct BmpImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

// Empty text on success (`out` replaced); else why the bytes are no bitmap (`out` unchanged).
std::string ReadBmpMemory(std::span<const std::uint8_t> data, BmpImage& out);
std::string ReadBmpFile(const std::filesystem::path& path, BmpImage& out);

}  // namespace quillon::platform
