/*
 * Decodes a PNG from a file or from memory into the skin pixel layout. Both readers hand Run a
 * callable that attaches their input; Run creates the libpng structures, has Decode read the
 * header and rows into a Job, frees the structures and converts the rows. libpng reports errors by
 * jumping back to the setjmp in Decode, so everything that owns memory stays in Run's frame,
 * outside the jump. A separate header check reads an image's size without libpng's decoder.
 */
#include "platform/gfx/PngRead.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace quillon::platform {

namespace {
namespace png_read {

struct MemorySource {
  const std::uint8_t* next;
  std::size_t left;
};

// The decode state lives in the caller's frame, so a longjmp out of libpng skips no destructor.
struct Job {
  std::vector<std::uint8_t> image;  // the transformed rows, back to back
  std::vector<std::uint8_t*> rows;
  std::int32_t width = 0;
  std::int32_t height = 0;
  int colourType = 0;
  bool tooLarge = false;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below never reads past the end of the data.
  if (n > source->left) png_error(png, "data ends early");
  std::memcpy(out, source->next, n);
  source->next += n;
  source->left -= n;
}

// Decoding errors end the decode silently; the caller reports them.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Reads the header, sets the transforms and takes the row memory; false when the image is refused.
bool Prepare(png_structp png, png_infop info, Job& job) {
  // The limits must be set before the header is read, since png_read_info checks them. A side
  // above the limit is a libpng error there, so it ends as undecodable, not as tooLarge.
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_read_info(png, info);
  // Together these leave one byte a sample: 16-bit samples lose their low byte, packed pixels get
  // a byte each, and palettes, low-depth greys and transparency chunks expand to full channels.
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_expand(png);
  png_set_bgr(png);
  png_set_invert_alpha(png);
  png_set_interlace_handling(png);
  // Makes the row size and colour type read below describe the transformed rows, not the stored
  // ones.
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // The limit itself is refused: 4096 x 4096 is exactly 2^24 pixels and fails, 4096 x 4095 passes.
  // The 64-bit product cannot overflow.
  if (std::uint64_t{width} * height >= kMaxPngPixels) return false;
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  try {
    job.image.assign(rowBytes * height, 0);
    job.rows.resize(height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The row pointers stay valid because the image is not resized after this.
  for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = job.image.data() + rowBytes * y;
  job.width = static_cast<std::int32_t>(width);
  job.height = static_cast<std::int32_t>(height);
  job.colourType = png_get_color_type(png, info);
  return true;
}

// Only trivially destructible locals here: libpng's errors longjmp back into this frame.
bool Decode(png_structp png, png_infop info, Job* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (!Prepare(png, info, *job)) {
    job->tooLarge = true;
    return false;
  }
  png_read_image(png, job->rows.data());
  png_read_end(png, nullptr);
  return true;
}

// Attaches the input through `attach`, decodes and converts.
template <typename Attach>
PngResult Run(Attach attach, DecodedImage& out, PixelDepth depth) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) return PngResult::undecodable;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return PngResult::undecodable;
  }
  // The input must be attached before Decode, whose first libpng read already pulls bytes from it.
  attach(png);
  Job job;
  const bool decoded = Decode(png, info, &job);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!decoded) return job.tooLarge ? PngResult::tooLarge : PngResult::undecodable;
  DecodedImage image;
  image.width = job.width;
  image.height = job.height;
  const std::size_t count =
      static_cast<std::size_t>(job.width) * static_cast<std::size_t>(job.height);
  try {
    if (depth == PixelDepth::bits8)
      image.bytes.assign(count, 0);
    else
      image.pixels.assign(count, 0);
  } catch (const std::bad_alloc&) {
    return PngResult::tooLarge;
  }
  ConvertPngRows(job.rows.data(), job.width, job.height, job.colourType, image, depth);
  // The caller's image is touched only here, after the last step that can fail.
  out = std::move(image);
  return PngResult::ok;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace png_read
}  // namespace

PngResult ReadPngFile(const std::filesystem::path& path, DecodedImage& out, PixelDepth depth) {
  std::unique_ptr<std::FILE, png_read::FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return PngResult::undecodable;
  return png_read::Run([&](png_structp png) { png_init_io(png, file.get()); }, out, depth);
}

PngResult ReadPngMemory(std::span<const std::uint8_t> data, DecodedImage& out, PixelDepth depth) {
  png_read::MemorySource source{data.data(), data.size()};
  return png_read::Run(
      [&](png_structp png) { png_set_read_fn(png, &source, png_read::ReadFromMemory); }, out,
      depth);
}

void ConvertPngRows(const std::uint8_t* const* rows, std::int32_t width, std::int32_t height,
                    int colourType, DecodedImage& out, PixelDepth depth) {
  const int channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : colourType == PNG_COLOR_TYPE_RGB     ? 3
                       : colourType == PNG_COLOR_TYPE_GA      ? 2
                                                              : 1;
  // 8-bit output takes the grey byte, the blue of RGB, the green of RGBA.
  const int byteChannel = colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 1 : 0;
  std::size_t n = 0;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* p = rows[y];
    // One pointer step a pixel skips the channels that are not used.
    for (std::int32_t x = 0; x < width; ++x, p += channels, ++n) {
      if (depth == PixelDepth::bits8) {
        out.bytes[n] = p[byteChannel];
        continue;
      }
      switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
          out.pixels[n] = p[0] * 0x010101u;
          break;
        case PNG_COLOR_TYPE_RGB:
          // Samples come blue first: bytes 30 20 10 (hex) become 0x102030.
          out.pixels[n] = p[0] | (p[1] << 8) | (p[2] << 16);
          break;
        // Grey with alpha (also a grey image with a transparency chunk): grey keeps its T.
        case PNG_COLOR_TYPE_GA:
          out.pixels[n] = p[0] * 0x010101u | (std::uint32_t{p[1]} << 24);
          break;
        default:
          out.pixels[n] = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
          break;
      }
    }
  }
}

std::optional<POINT> PngImageSize(std::span<const std::uint8_t> data) {
  // Signature, then the first chunk, which is always IHDR: length, type, width, height.
  constexpr std::size_t kHeaderBytes = 24;
  // The 24 bytes are 8 of signature, 4 of length, 4 of type at 12, then the width at 16 and the
  // height at 20. The size test comes first so the later reads stay inside the data.
  if (data.size() < kHeaderBytes || png_sig_cmp(data.data(), 0, 8) != 0 ||
      std::memcmp(data.data() + 12, "IHDR", 4) != 0)
    return std::nullopt;
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) << 24 |
           static_cast<std::uint32_t>(data[at + 1]) << 16 |
           static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
  };
  const std::uint32_t width = word(16), height = word(20);
  // A size accepted here can still be refused by the decoder: 32768 x 32768 passes the side limit
  // but not the pixel limit.
  if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide) return std::nullopt;
  return POINT{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

}  // namespace quillon::platform
