#include "platform/gfx/PngDump.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// libpng's default warning printer reads `stderr` through this pointer in the copy of the static
// library we link (cmake/QuillonDependencies.cmake): a shared object cannot read the C library's
// variable directly the way the archive's code does.
extern "C" std::FILE* quillon_png_stderr;
std::FILE* quillon_png_stderr = stderr;

namespace quillon::platform {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Kept apart from WritePng so that no C++ object with a destructor lives across setjmp.
bool WriteRows(std::FILE* file, const Surface& s, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.Width()), static_cast<png_uint_32>(s.Height()),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
}  // namespace

std::string WritePng(const Surface& surface, const std::string& path) {
  if (surface.Width() == 0 || surface.Height() == 0) return "an empty surface has no image";
  std::vector<std::vector<png_byte>> bytes(static_cast<std::size_t>(surface.Height()));
  std::vector<png_bytep> rows;
  for (std::int32_t y = 0; y < surface.Height(); ++y) {
    auto& row = bytes[static_cast<std::size_t>(y)];
    row.reserve(static_cast<std::size_t>(surface.Width()) * 3);
    for (std::int32_t x = 0; x < surface.Width(); ++x) {
      const std::uint32_t p = surface.Pixel(x, y);
      row.push_back(static_cast<png_byte>(p >> 16));
      row.push_back(static_cast<png_byte>(p >> 8));
      row.push_back(static_cast<png_byte>(p));
    }
    rows.push_back(row.data());
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return "cannot create " + path + ": " + std::strerror(errno);
  if (!WriteRows(file.get(), surface, rows)) return "libpng failed writing " + path;
  if (std::fflush(file.get()) != 0) return "cannot write " + path + ": " + std::strerror(errno);
  return {};
}

}  // namespace quillon::platform
