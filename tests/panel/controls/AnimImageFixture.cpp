/*
 * Builds skin images whose pixel values tell which animation frame they belong to, and shows them
 * in a headless window. A test calls ShowSkin first, then reads pixels back through PixelAt to see
 * which frame was drawn.
 */
#include "tests/panel/controls/AnimImageFixture.h"

#include "panel/visual/PanelState.h"
#include "platform/gui/InputState.h"

#include <cstring>
#include <utility>
#include <vector>

namespace quillon::test {

StoredSkinImage AnimImage(const AnimLayout& l) {
  StoredSkinImage image;
  image.name = l.name;
  image.width = l.frameW;
  image.height = l.frameH * l.frames;
  image.rawPixels = true;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width * image.height));
  // Frames are stacked downwards, and each pixel holds its frame's index plus 1. With frames of 4
  // by 2, pixel 9 gives 9 / 8 + 1 = 2, the second frame. With holes set, the left column of every
  // frame gets 0xFF000000 instead.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] =
        l.holes && i % static_cast<std::size_t>(l.frameW) == 0
            ? 0xFF000000u
            : static_cast<std::uint32_t>(i / static_cast<std::size_t>(l.frameW * l.frameH) + 1);
  image.bytes.resize(pixels.size() * 4);
  std::memcpy(image.bytes.data(), pixels.data(), image.bytes.size());
  // A lastFrameClaimed of 0 or more overrides the real last index, so the layout can disagree with
  // the frames stored.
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

void AnimImageTest::ShowSkin(std::u16string name, std::vector<StoredSkinImage> images) {
  manager.AddStoredSkins({StoredSkin{name, std::move(images), {}}});
  window = std::make_unique<SkinnedWindow>(manager.FindSkin(name));
  // Each reading moves the clock on by 1000, so no two readings are close together. Both sources
  // capture this fixture, so TearDown must remove them before it dies.
  platform::SetTickSource([this] { return now += 1000; });
  platform::SetModifierSource([this] { return modifiers; });
}

void AnimImageTest::TearDown() {
  window.reset();
  Panel().lastPressMs = 0;  // the presses' clock was ours
  platform::SetTickSource(nullptr);
  platform::SetModifierSource(nullptr);
}

std::uint32_t AnimImageTest::PixelAt(std::int32_t x, std::int32_t y) {
  // Repaints everything first, so the pixel reflects the current state and not an earlier paint.
  window->Wnd()->InvalidateAll(false);
  window->Headless().Pump();
  return window->Headless().Pixels().Pixel(x, y);
}

}  // namespace quillon::test
