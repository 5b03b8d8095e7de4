#include "tests/panel/controls/AnimImageFixture.h"

#include <cstring>
#include <vector>

namespace quillon::test {

StoredSkinImage AnimImage(const AnimLayout& l) {
  StoredSkinImage image;
  image.name = l.name;
  image.width = l.frameW;
  image.height = l.frameH * l.frames;
  image.rawPixels = true;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width * image.height));
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] =
        l.holes && i % static_cast<std::size_t>(l.frameW) == 0
            ? 0xFF000000u
            : static_cast<std::uint32_t>(i / static_cast<std::size_t>(l.frameW * l.frameH) + 1);
  image.bytes.resize(pixels.size() * 4);
  std::memcpy(image.bytes.data(), pixels.data(), image.bytes.size());
  image.layout = {l.segments,
                  l.response,
                  l.rangeEnd,
                  l.rangeStart,
                  l.handle.left,
                  l.handle.top,
                  l.handle.right,
                  l.handle.bottom,
                  l.frameW,
                  l.frameH,
                  l.lastFrameClaimed >= 0 ? l.lastFrameClaimed : l.frames - 1,
                  l.type};
  image.padding = l.padding;
  return image;
}

}  // namespace quillon::test
