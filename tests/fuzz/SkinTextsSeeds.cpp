// Seeds of fuzz_skin_texts: layout descriptors and a global.txt as skins carry them.

#include "tests/fuzz/FuzzSeeds.h"

namespace quillon::test {

bool WriteSkinTextsSeeds(const std::filesystem::path& folder) {
  SaveSeed(folder, "knob", "type knob\nframe_size 64,64\npadding 1 2 3 4\nmouse_response r\n");
  SaveSeed(
      folder, "slider",
      "type slider\r\nhandle_rect 2,3,8,9\r\nhandle_range 5 40\r\norientation h\r\n; comment\r\n");
  // Separators differ on purpose across these seeds: a comma, a space, or a semicolon with spaces
  // around it.
  SaveSeed(folder, "bargraph",
           "type bargraph\nsegment_count 12\ntransparent_pixel 0 0\nframe_size 10 ; 10\n");
  // The target offers only Arial and DejaVu Sans, so the first family has no match and the second
  // differs from an offered name in case alone.
  SaveSeed(folder, "global",
           "FONT_CATEGORY Heading 1\nfont-family \"No Face\", 'arial'\nfont-size 14px\nfont-color "
           "#0000FF\n"
           "font-weight 300\nbackground-color 255\ntext-align centre\ntext-decoration "
           "underline\nfont-style italic\n");
  return true;
}

}  // namespace quillon::test
