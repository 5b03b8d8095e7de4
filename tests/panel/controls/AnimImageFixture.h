#pragma once
// Skin images for the bitmap and image control tests: film strips, sliders, bar graphs and
// buttons stored as a project stores them, frame k of each painted opaque in colour k + 1 so
// that a pixel tells the frame drawn; a test window whose panel answers one skin; and a fixture
// that shows such a skin in such a window, with our own clock and modifier keys.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/skins/StoredSkins.h"
#include "panel/skins/SkinManager.h"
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

struct AnimImageTest : ::testing::Test {
  // Shows a skin of these images in a fresh window.
  void ShowSkin(std::u16string name, std::vector<StoredSkinImage> images);
  void TearDown() override;
  void Press(std::int32_t x, std::int32_t y) { window->WmLButtonDown(0, x, y); }
  void Drag(std::int32_t x, std::int32_t y) { window->WmMouseMove(0, x, y); }
  void Release(std::int32_t x, std::int32_t y) { window->WmLButtonUp(0, x, y); }
  // Repaints the whole window first.
  std::uint32_t PixelAt(std::int32_t x, std::int32_t y);

  skins::SkinManager manager;
  std::unique_ptr<SkinnedWindow> window;
  std::uint32_t now = 0x7000000u;
  std::uint32_t modifiers = 0;
};

}  // namespace quillon::test
