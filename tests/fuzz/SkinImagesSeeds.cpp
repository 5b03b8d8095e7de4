// Seeds of fuzz_skin_images: PNG files of every colour type (interlaced and not, with
// transparency), large ones, and BMP files, written by the tests' own image writers.

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/ImageFiles.h"

namespace quillon::test {

bool WriteSkinImagesSeeds(const std::filesystem::path& folder) {
  struct Kind {
    const char* name;
    int colourType, bitDepth;
    bool interlaced;
  };
  for (const Kind& k : {Kind{"grey1", 0, 1, false}, Kind{"grey16", 0, 16, true},
                        Kind{"rgb8", 2, 8, false}, Kind{"palette4", 3, 4, true},
                        Kind{"greyalpha8", 4, 8, false}, Kind{"rgba16", 6, 16, false}}) {
    PngPicture picture;
    picture.width = 5, picture.height = 3, picture.colourType = k.colourType,
    picture.bitDepth = k.bitDepth, picture.interlaced = k.interlaced;
    const int top = (1 << k.bitDepth) - 1;
    for (int i = 0; i < 15 * PngChannels(k.colourType); ++i)
      picture.samples.push_back(static_cast<std::uint16_t>(i * 7 % (top + 1)));
    if (k.colourType == 3) {
      for (int i = 0; i <= top; ++i)
        picture.palette.push_back({static_cast<std::uint8_t>(i), 2, 3});
      picture.paletteAlpha = {0, 128};
    }
    const auto png = EncodePng(picture);
    SaveSeed(folder, std::string(k.name) + ".png", std::span(png.data(), png.size()));
  }
  // Large images: one that decodes to 8 MB, and a header that claims the largest side.
  PngPicture large;
  large.width = 2048, large.height = 1024, large.colourType = 0, large.bitDepth = 8;
  large.samples.assign(2048 * 1024, 200);
  const auto largePng = EncodePng(large);
  SaveSeed(folder, "large-grey.png", std::span(largePng.data(), largePng.size()));
  const auto claim = PngHeaderOnly(32768, 32768);
  SaveSeed(folder, "largest-claim.png", std::span(claim.data(), claim.size()));
  const auto bmp24 = EncodeBmp24(3, 2, {1, 2, 3, 4, 5, 6});
  SaveSeed(folder, "rgb.bmp", std::span(bmp24.data(), bmp24.size()));
  const auto bmp8 = EncodeBmp8(3, 2, {0, 1, 2, 2, 1, 0}, {0x112233, 0x445566, 0x778899}, true);
  SaveSeed(folder, "palette.bmp", std::span(bmp8.data(), bmp8.size()));
  return true;
}

}  // namespace quillon::test
