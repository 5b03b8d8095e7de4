#pragma once
// A fixed-metric bitmap font the tests write themselves (BDF text, read by FreeType), so that the
// pixels of drawn text are known exactly: every printable ASCII character is a 6 x 10 cell,
// ascent 8, descent 2, advance 6, its bits given by TestGlyphBits. No test framework inside.

#include <cstdint>
#include <filesystem>

namespace quillon::test {

inline constexpr int kTestGlyphWidth = 6;
inline constexpr int kTestGlyphHeight = 10;
inline constexpr int kTestFontAscent = 8;
inline constexpr const char* kTestFontFamily = "Quillon Test Fixed";

// Row `row` (0 = top of the cell) of character c: 6 bits, bit 5 the leftmost pixel.
std::uint8_t TestGlyphBits(char c, int row);

// Writes the font into `folder` and registers it as kTestFontFamily (once per process).
void InstallTestFont(const std::filesystem::path& folder);

}  // namespace quillon::test
