#pragma once
// The layout descriptor beside a skin image ("<image without extension>.txt"): one key and its
// values a line, split at a blank or comma, a token starting with ";" ending the line. Keys are
// exact; numbers are decimal digits only (none read as 0, saturating at the int32 limit); a later
// line wins; a key without all its values is ignored. Any thread (pure text work).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::skins {

struct LayoutDescriptor {
  std::optional<std::int32_t> type;  // 0 slider, 1 knob/animated, 2 button, 3 bar graph
  std::optional<std::array<std::int32_t, 2>> frameSize;
  std::optional<std::array<std::int32_t, 4>> padding;  // top, bottom, left, right as written
  std::optional<std::array<std::int32_t, 4>> handleRect;
  std::optional<std::array<std::int32_t, 2>> handleRange;
  std::optional<std::int32_t> mouseResponse;  // 0 vertical .. 4 stepping
  std::optional<std::int32_t> segmentCount;
  std::optional<std::array<std::int32_t, 2>> transparentPixel;
};

// The tokens of one line (empty tokens kept).
std::vector<std::string> SplitDescriptorLine(std::string_view line);
// "12abc" -> 12, "" -> 0, leading blanks skipped.
std::int32_t DescriptorNumber(std::string_view text);
LayoutDescriptor ParseLayoutDescriptor(std::string_view text);

}  // namespace quillon::skins
