/*
 * Builds sample bytes from fixed formulas, so each call gives the same result and a test can
 * recompute what it expects.
 */
#include "tests/support/ResourceImages.h"

namespace quillon::test {

std::vector<platform::Resource> SampleResources() {
  std::vector<std::uint8_t> project(300);
  // Wraps at 256: index 36 gives 255, index 37 gives 262, stored as 6.
  for (std::size_t i = 0; i < project.size(); ++i)
    project[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return {{"QN1", 165, project}, {"TEXT", 1, {'h', 'e', 'l', 'l', 'o'}}, {"EMPTY", -2, {}}};
}

std::vector<std::uint8_t> ImageWithResources(std::size_t imageSize,
                                             const std::vector<platform::Resource>& resources) {
  std::vector<std::uint8_t> image(imageSize);
  for (std::size_t i = 0; i < imageSize; ++i) image[i] = static_cast<std::uint8_t>(i);
  // Appended in place, so the first imageSize bytes keep their pattern.
  platform::AppendResourceBlock(image, resources);
  return image;
}

}  // namespace quillon::test
