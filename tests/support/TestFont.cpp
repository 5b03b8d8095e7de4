/*
 * Writes a BDF font whose bitmaps come from TestGlyphBits and registers it, so expected pixels can
 * be computed from the function that made the glyphs.
 */
#include "tests/support/TestFont.h"

#include <cstdio>
#include <fstream>

#include "platform/gfx/Font.h"

namespace quillon::test {

std::uint8_t TestGlyphBits(char c, int row) {
  if (c == ' ') return 0;
  // A frame on the cell's top row, and a pattern that differs from character to character.
  if (row == 0) return 0x3F;
  // For 'A' (65) in row 1, 2405 + 11 = 2416, whose low six bits are 0x30: the two leftmost pixels.
  return static_cast<std::uint8_t>(
      (static_cast<unsigned>(c) * 37u + static_cast<unsigned>(row) * 11u) & 0x3F);
}

void InstallTestFont(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "quillon-test-fixed.bdf";
  std::ofstream out(path);
  out << "STARTFONT 2.1\nFONT -quillon-test-medium-r-normal--10-100-75-75-c-60-iso10646-1\nSIZE 10 "
         "75 75\n"
      << "FONTBOUNDINGBOX 6 10 0 -2\nSTARTPROPERTIES 6\nFAMILY_NAME \"" << kTestFontFamily << "\"\n"
      << "PIXEL_SIZE 10\nFONT_ASCENT 8\nFONT_DESCENT 2\nCHARSET_REGISTRY "
         "\"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
      << "ENDPROPERTIES\nCHARS 95\n";
  // Codes 32 to 126 are 95 characters, which must match the CHARS line.
  for (int c = 32; c < 127; ++c) {
    out << "STARTCHAR c" << c << "\nENCODING " << c
        << "\nSWIDTH 600 0\nDWIDTH 6 0\nBBX 6 10 0 -2\nBITMAP\n";
    for (int row = 0; row < kTestGlyphHeight; ++row) {
      char hex[4];
      // BDF pads a row on the right to a whole byte, so six bits move up by two: 0x3F is written
      // as FC.
      std::snprintf(hex, sizeof hex, "%02X", TestGlyphBits(static_cast<char>(c), row) << 2);
      out << hex << "\n";
    }
    out << "ENDCHAR\n";
  }
  out << "ENDFONT\n";
  // The text must be flushed to disk before the font is registered.
  out.close();
  platform::RegisterFontFile(kTestFontFamily, path);
}

}  // namespace quillon::test
