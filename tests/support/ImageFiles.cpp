/*
 * Makes PNG and BMP files in memory. EncodePng packs a picture's samples into rows and passes them
 * to libpng, which writes into a vector, while the chunk helpers build or measure raw PNG chunks
 * without an encoder. The two BMP encoders share one header writer and append their own rows,
 * padded to four bytes.
 */
#include "tests/support/ImageFiles.h"

#include <png.h>
#include <zlib.h>

#include <stdexcept>

#include "platform/files/LittleEndian.h"

namespace quillon::test {

namespace {

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The io pointer is the output vector that Encode registers, so each piece libpng emits is
// appended there.
void WriteToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Given to libpng because with no flush function it would use its default one, which treats the io
// pointer as a FILE.
void NoFlush(png_structp) {}

// Packs one row of samples at the bit depth, most significant bits first, 16-bit big-endian.
std::vector<std::uint8_t> PackRow(const PngPicture& s, std::int32_t y) {
  const std::size_t perRow = static_cast<std::size_t>(s.width) * PngChannels(s.colourType);
  // Rounded up to whole bytes: five 1-bit samples take (5 + 7) / 8 = 1 byte, with the unused low
  // bits left zero.
  std::vector<std::uint8_t> row((perRow * s.bitDepth + 7) / 8, 0);
  for (std::size_t i = 0; i < perRow; ++i) {
    // Too few samples make at() throw std::out_of_range instead of reading past the end.
    const std::uint16_t v = s.samples.at(static_cast<std::size_t>(y) * perRow + i);
    if (s.bitDepth == 16) {
      row[2 * i] = static_cast<std::uint8_t>(v >> 8);
      row[2 * i + 1] = static_cast<std::uint8_t>(v);
    } else {
      const std::size_t bit = i * s.bitDepth;
      // At 2 bits, sample 1 starts at bit 2 and shifts left by 8 - 2 - 2 = 4. A sample wider than
      // the bit depth would spill into its neighbours, so values must fit.
      row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - s.bitDepth - bit % 8));
    }
  }
  return row;
}

bool Encode(const PngPicture& s, std::vector<std::vector<std::uint8_t>>& rows,
            std::vector<std::uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // If either struct could not be made, info is null and setjmp is not reached. An error in a
  // later libpng call jumps back here and ends as false.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, WriteToVector, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height),
               s.bitDepth, s.colourType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (const auto& c : s.palette) palette.push_back({c[0], c[1], c[2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_color_16 key{};
  if (s.key) {
    // Grey images use the gray field and RGB images the other three, so both are filled and the
    // colour type decides which counts.
    key.gray = (*s.key)[0];
    key.red = (*s.key)[0], key.green = (*s.key)[1], key.blue = (*s.key)[2];
  }
  if (!s.paletteAlpha.empty() || s.key)
    png_set_tRNS(png, info,
                 s.paletteAlpha.empty() ? nullptr : const_cast<png_bytep>(s.paletteAlpha.data()),
                 static_cast<int>(s.paletteAlpha.size()), s.key ? &key : nullptr);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // Makes the Adam7 passes itself when interlacing is on, so the same full rows serve both cases.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<std::uint8_t> BmpHeaders(std::int32_t width, std::int32_t height, std::uint16_t bits,
                                     std::uint32_t paletteCount, std::uint32_t pixelBytes) {
  using platform::AppendLittleEndian;
  // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per palette
  // entry: two colours give 14 + 40 + 8 = 62.
  const std::uint32_t dataAt = 14 + 40 + paletteCount * 4;
  std::vector<std::uint8_t> out{'B', 'M'};
  AppendLittleEndian<std::uint32_t>(out, dataAt + pixelBytes);
  AppendLittleEndian<std::uint32_t>(out, 0);
  AppendLittleEndian<std::uint32_t>(out, dataAt);
  AppendLittleEndian<std::uint32_t>(out, 40);
  AppendLittleEndian<std::uint32_t>(out, static_cast<std::uint32_t>(width));
  // A negative height keeps its two's complement bits through the cast, which is how a BMP marks
  // rows stored top-down.
  AppendLittleEndian<std::uint32_t>(out, static_cast<std::uint32_t>(height));
  AppendLittleEndian<std::uint16_t>(out, 1);
  AppendLittleEndian<std::uint16_t>(out, bits);
  for (std::uint32_t word : {0u, pixelBytes, 2835u, 2835u, paletteCount, 0u})
    AppendLittleEndian(out, word);
  return out;
}

}  // namespace

int PngChannels(int colourType) {
  switch (colourType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    // Grey and palette images carry one sample per pixel.
    default:
      return 1;
  }
}

PngPicture FilmStrip(std::int32_t side, std::int32_t frames,
                     const std::function<std::uint32_t(std::int32_t)>& colour) {
  PngPicture png;
  png.width = side;
  png.height = side * frames;
  png.colourType = 2;
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    const std::uint32_t c = colour(frame);
    // Samples run row after row, so side * side equal pixels fill exactly one frame and the next
    // lands below it. Colour 0x102030 adds the samples 16, 32, 48.
    for (std::int32_t i = 0; i < side * side; ++i)
      png.samples.insert(png.samples.end(), {static_cast<std::uint16_t>(c >> 16),
                                             static_cast<std::uint16_t>((c >> 8) & 0xFF),
                                             static_cast<std::uint16_t>(c & 0xFF)});
  }
  return png;
}

std::vector<std::uint8_t> EncodePng(const PngPicture& picture) {
  std::vector<std::vector<std::uint8_t>> rows;
  // Packing comes before libpng is started, so a picture short of samples throws from here with no
  // libpng structs to free.
  for (std::int32_t y = 0; y < picture.height; ++y) rows.push_back(PackRow(picture, y));
  std::vector<std::uint8_t> out;
  if (!Encode(picture, rows, &out)) throw std::runtime_error("libpng refused the test image");
  return out;
}

std::vector<std::size_t> PngChunkBoundaries(const std::vector<std::uint8_t>& png) {
  std::vector<std::size_t> at;
  // The first chunk follows the 8-byte signature.
  std::size_t pos = 8;
  // A chunk with no data takes 12 bytes: length, type and CRC, four each. A shorter tail gets no
  // entry of its own.
  while (pos + 12 <= png.size()) {
    at.push_back(pos);
    const std::uint32_t length = static_cast<std::uint32_t>(png[pos] << 24 | png[pos + 1] << 16 |
                                                            png[pos + 2] << 8 | png[pos + 3]);
    // A 13-byte IHDR at 8 puts the next chunk at 8 + 12 + 13 = 33.
    pos += 12 + length;
  }
  at.push_back(png.size());
  return at;
}

std::vector<std::uint8_t> PngChunk(const std::string& type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out;
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // Type and data are joined first because the CRC covers both but not the length.
  std::vector<std::uint8_t> body(type.begin(), type.end());
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  AppendBigEndian(
      out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  return out;
}

// Bypasses libpng, so sizes it would refuse, such as zero, can be written too.
std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  AppendBigEndian(ihdr, width);
  AppendBigEndian(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  // A short image stream follows, so a reader gets past the header to the pixel data.
  for (const auto& chunk :
       {PngChunk("IHDR", ihdr), PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00}), PngChunk("IEND", {})})
    out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

std::vector<std::uint8_t> EncodeBmp24(std::int32_t width, std::int32_t height,
                                      const std::vector<std::uint32_t>& pixels) {
  // Rows are padded to a multiple of four: width 2 needs 6 bytes, and (6 + 3) / 4 * 4 = 8.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> out =
      BmpHeaders(width, height, 24, 0, stride * static_cast<std::uint32_t>(height));
  // The header's positive height means the bottom row is stored first, while `pixels` starts at
  // the top.
  for (std::int32_t y = height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(stride, 0);
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t p = pixels.at(static_cast<std::size_t>(y * width + x));
      // BMP stores blue, green, red, so 0x102030 becomes 30 20 10 in hex.
      row[3 * x] = static_cast<std::uint8_t>(p), row[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::uint8_t> EncodeBmp8(std::int32_t width, std::int32_t height,
                                     const std::vector<std::uint8_t>& indices,
                                     const std::vector<std::uint32_t>& palette, bool topDown) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
  std::vector<std::uint8_t> out =
      BmpHeaders(width, topDown ? -height : height, 8, static_cast<std::uint32_t>(palette.size()),
                 stride * static_cast<std::uint32_t>(height));
  // Little-endian 0x00RRGGBB gives blue, green, red, zero, the layout of a BMP palette entry.
  for (std::uint32_t colour : palette) platform::AppendLittleEndian(out, colour);
  for (std::int32_t r = 0; r < height; ++r) {
    // With height 3 stored bottom-up, r = 0 takes row 2 of `indices`.
    const std::int32_t y = topDown ? r : height - 1 - r;
    std::vector<std::uint8_t> row(stride, 0);
    for (std::int32_t x = 0; x < width; ++x)
      row[x] = indices.at(static_cast<std::size_t>(y * width + x));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace quillon::test
