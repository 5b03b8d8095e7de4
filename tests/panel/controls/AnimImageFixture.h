#pragma once
// Skin images for the bitmap and image control tests: film strips, sliders, bar graphs and
// buttons stored as a project stores them, frame k of each painted opaque in colour k + 1 so
// that a pixel tells the frame drawn; and a test window whose panel answers one skin.

#include <array>
#include <cstdint>
#include <string>

#include "document/skins/StoredSkins.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::skins {
class SkinInfo;
}

namespace quillon::test {

struct AnimLayout {
  std::u16string name;
  std::int32_t type, response, frameW, frameH, frames;
  std::int32_t rangeStart = 0, rangeEnd = 0;
  platform::RECT handle{0, 0, 0, 0};
  std::int32_t segments = 5;
  std::int32_t lastFrameClaimed = -1;  // what the descriptor says, when not frames - 1
  bool holes = false;                  // the first column of every frame is transparent
  std::array<std::int32_t, 4> padding{};
};

StoredSkinImage AnimImage(const AnimLayout& l);

struct SkinnedWindow : TestWindow {
  explicit SkinnedWindow(skins::SkinInfo* skin_)
      : TestWindow({0, 0, 300, 300}, true), skin(skin_) {}
  skins::SkinInfo* GetSkin() override { return skin; }
  skins::SkinInfo* skin;
};

}  // namespace quillon::test
