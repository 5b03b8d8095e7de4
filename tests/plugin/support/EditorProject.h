#pragma once
// Projects for the editor's tests: the play-through project (input to the left output) with a
// skin whose "background" picture is 5 x 3 pixels of distinct colours, tiled, an editor size and
// an about text; bundled into quillon.so. Test thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillon::test {

inline constexpr std::int32_t kBackgroundWidth = 5;
inline constexpr std::int32_t kBackgroundHeight = 3;

// The picture's pixel (x, y) as the screen shows it (0x00RRGGBB).
std::uint32_t BackgroundPixel(std::int32_t x, std::int32_t y);

struct EditorProjectParts {
  std::int32_t width = 300;
  std::int32_t height = 200;
  std::u16string about;
};

std::vector<std::uint8_t> WriteEditorProject(const EditorProjectParts& parts);

}  // namespace quillon::test
