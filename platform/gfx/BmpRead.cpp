/*
 * Turns the bytes of an uncompressed Windows bitmap into rows of colour words. ReadHeader brings
 * the different header forms down to one Header, supplying masks and a palette size where the file
 * gives none. ReadBmpMemory then checks the pixel and palette ranges and decodes pixel by pixel;
 * the decode loop reads file bytes without further checks, so it depends on those made before it.
 * ReadBmpFile loads a file whole and passes it on. Errors travel as text, empty for success.
 */
#include "platform/gfx/BmpRead.h"

#include <algorithm>
#include <bit>
#include <new>

#include "platform/files/Files.h"
#include "platform/files/LittleEndian.h"

namespace quillon::platform {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// The largest file read whole: a 32-bit image at the pixel limit, with room for its headers.
constexpr std::int64_t kMaxBmpFileBytes = static_cast<std::int64_t>(kMaxBmpPixels) * 4 + 65536;

struct Header {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down
  std::uint32_t bits = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t masks[3] = {};  // red, green, blue
  std::uint32_t paletteAt = 0;
  std::uint32_t paletteEntrySize = 4;
  std::uint32_t paletteCount = 0;
};

// The caller must already know that four bytes exist at `at`.
std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
  return LoadLittleEndian<std::uint32_t>(&d[at]);
}
std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
  return LoadLittleEndian<std::uint16_t>(&d[at]);
}

// The channel under `mask`, widened to 8 bits.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  // A zero mask has no lowest set bit: the count would be 32, and shifting by that is undefined.
  if (mask == 0) return 0;
  const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
  const int width = std::popcount(mask >> std::countr_zero(mask));
  // Wider channels keep their top 8 bits; a 10-bit one loses its lowest two.
  if (width >= 8) return value >> (width - 8);
  const std::uint32_t top = (1u << width) - 1;
  // Scales with rounding so that the full value reaches 255. Under mask 0x7C00 a channel value of
  // 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives 255.
  return (value * 255 + top / 2) / top;
}

std::string ReadHeader(std::span<const std::uint8_t> d, Header& h) {
  // The 26 bytes demanded here cover the fixed reads at 2, 10 and 14 and all fields of the core
  // header.
  if (d.size() < kFileHeaderSize + kCoreHeaderSize || d[0] != 'B' || d[1] != 'M')
    return "not a BMP file";
  if (U32(d, 2) > d.size()) return "the header claims more bytes than the file holds";
  const std::uint32_t infoSize = U32(d, kFileHeaderSize);
  if (infoSize != kCoreHeaderSize && infoSize < kInfoHeaderSize) return "an unknown BMP header";
  // Written as a subtraction, which cannot wrap because the size was checked above.
  if (infoSize > d.size() - kFileHeaderSize)
    return "the header claims more bytes than the file holds";
  const std::size_t at = kFileHeaderSize + 4;
  if (infoSize == kCoreHeaderSize) {
    h.width = U16(d, at);
    h.height = U16(d, at + 2);
    h.bits = U16(d, at + 6);
    h.paletteEntrySize = 3;
  } else {
    h.width = static_cast<std::int32_t>(U32(d, at));
    h.height = static_cast<std::int32_t>(U32(d, at + 4));
    h.bits = U16(d, at + 10);
    h.compression = U32(d, at + 12);
    // Core headers have no such field; their count stays 0 and is filled in further down.
    h.paletteCount = U32(d, at + 28);
  }
  h.paletteAt = static_cast<std::uint32_t>(kFileHeaderSize) + infoSize;
  if (h.compression == kBiBitfields && (h.bits == 16 || h.bits == 32)) {
    // The masks follow a 40-byte header; longer headers hold them.
    const std::size_t masksAt = kFileHeaderSize + kInfoHeaderSize;
    // A 40-byte header may end exactly at the end of the data, so the masks behind it need their
    // own check.
    if (masksAt + 12 > d.size()) return "the header claims more bytes than the file holds";
    for (int i = 0; i < 3; ++i) h.masks[i] = U32(d, masksAt + 4 * static_cast<std::size_t>(i));
    if (infoSize == kInfoHeaderSize) h.paletteAt += 12;
  } else if (h.compression != kBiRgb) {
    return "a compressed BMP (only uncompressed bitmaps are read)";
  } else if (h.bits == 16) {
    // Five bits a channel with the top bit unused, the format's layout when no masks are given.
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (h.bits == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
  }
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
    return "a BMP of " + std::to_string(h.bits) + " bits per pixel";
  // A missing or too large count becomes the full palette: at 4 bits, both 0 and 300 turn into 16.
  if (h.bits <= 8 && (h.paletteCount == 0 || h.paletteCount > (1u << h.bits)))
    h.paletteCount = 1u << h.bits;
  // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
  const std::int64_t height = h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height;
  if (h.width <= 0 || height == 0 || h.width > kMaxBmpSide || height > kMaxBmpSide)
    return "a BMP of " + std::to_string(h.width) + " x " + std::to_string(height) + " pixels";
  // The limit itself is refused: 4096 x 4096 fails, 4096 x 4095 passes.
  if (static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(height) >= kMaxBmpPixels)
    return "a BMP too large for a skin image";
  return {};
}

}  // namespace

std::string ReadBmpMemory(std::span<const std::uint8_t> d, BmpImage& out) {
  Header h;
  if (std::string error = ReadHeader(d, h); !error.empty()) return error;
  // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, which makes 12 bytes.
  const std::uint64_t stride = (static_cast<std::uint64_t>(h.width) * h.bits + 31) / 32 * 4;
  const std::uint64_t rows = h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height;
  const std::uint64_t dataAt = U32(d, 10);
  // The offset is tested first so that the subtraction cannot wrap. The side limits keep the
  // product far within 64 bits.
  if (dataAt > d.size() || stride * rows > d.size() - dataAt)
    return "the header claims more pixel bytes than the file holds";
  const std::uint64_t paletteBytes =
      h.bits <= 8 ? std::uint64_t{h.paletteCount} * h.paletteEntrySize : 0;
  if (h.paletteAt + paletteBytes > d.size()) return "the palette runs past the end of the file";
  BmpImage image;
  image.width = h.width;
  image.height = static_cast<std::int32_t>(rows);
  try {
    image.pixels.assign(static_cast<std::size_t>(h.width) * rows, 0);
  } catch (const std::bad_alloc&) {
    return "no memory for the bitmap";
  }
  auto paletteColour = [&](std::uint32_t index) -> std::uint32_t {
    // Pixels may name an entry beyond a short palette; they come out black instead of reading past
    // it.
    if (index >= h.paletteCount) return 0;
    const std::uint8_t* entry =
        d.data() + h.paletteAt + index * h.paletteEntrySize;  // blue, green, red
    return entry[0] | (entry[1] << 8) | (entry[2] << 16);
  };
  for (std::uint64_t r = 0; r < rows; ++r) {
    // Stored rows run bottom-up unless the height is negative.
    const std::uint64_t y = h.height < 0 ? r : rows - 1 - r;
    const std::uint8_t* row = d.data() + dataAt + r * stride;
    std::uint32_t* target = image.pixels.data() + y * static_cast<std::uint64_t>(h.width);
    for (std::int32_t x = 0; x < h.width; ++x) {
      const std::size_t bit = static_cast<std::size_t>(x) * h.bits;
      std::uint32_t colour = 0;
      if (h.bits <= 8) {
        // The leftmost pixel sits in the highest bits. At 4 bits, a byte 0xA3 gives index 10 with
        // a shift of 4, then 3 with a shift of 0.
        const std::uint32_t index = (row[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
        colour = paletteColour(index);
      } else if (h.bits == 24) {
        colour = row[bit / 8] | (row[bit / 8 + 1] << 8) | (row[bit / 8 + 2] << 16);
      } else {
        const std::uint32_t p = h.bits == 16 ? LoadLittleEndian<std::uint16_t>(row + bit / 8)
                                             : LoadLittleEndian<std::uint32_t>(row + bit / 8);
        colour =
            Channel(p, h.masks[0]) << 16 | Channel(p, h.masks[1]) << 8 | Channel(p, h.masks[2]);
      }
      target[x] = colour;
    }
  }
  // Reached only on success, so any earlier return leaves the caller's image as it was.
  out = std::move(image);
  return {};
}

std::string ReadBmpFile(const std::filesystem::path& path, BmpImage& out) {
  File file;
  if (!file.Open(path, FileMode::read)) return "cannot open " + path.string();
  const std::int64_t size = file.Size();
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (size < 0 || size > kMaxBmpFileBytes) return path.string() + " is too large for a skin image";
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (file.Read(bytes.data(), size) != size) return "cannot read " + path.string();
  std::string error = ReadBmpMemory(bytes, out);
  return error.empty() ? error : path.string() + ": " + error;
}

}  // namespace quillon::platform
