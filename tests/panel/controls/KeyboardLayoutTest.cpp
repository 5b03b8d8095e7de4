#include <gtest/gtest.h>

#include "panel/controls/keyboard/KeyboardLayout.h"

namespace quillon::test {
namespace {
namespace keyboard_layout_test {

using namespace keyboard_layout;

TEST(KeyboardLayout, KeyAtFindsWhiteKeysBelowAndHalfKeysAboveOnA120PixelFace) {
  // k = 120 / 50 + 4 = 6: white keys 6 pixels wide, the upper half split at every 3 pixels.
  const struct {
    std::int32_t x, y, note;
  } cases[] = {
      {0, 15, 36}, {5, 15, 36}, {6, 15, 38}, {12, 15, 40}, {18, 15, 41},  // C D E F below
      {0, 2, 35},  {2, 2, 35},  {3, 2, 37},  {8, 2, 37},   {9, 2, 39},    // C# and D# above
      {15, 2, 40}, {17, 2, 40},  // the E-F boundary has no black key: white E above too
      {20, 2, 41}, {21, 2, 42}, {41, 2, 47},  // the B-C boundary plays B  {42, 15, 48}, {119, 15, 69},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x=" << c.x << " y=" << c.y);
    EXPECT_EQ(KeyAt(120, 19, c.x, c.y), c.note);
  }
}

TEST(KeyboardLayout, NotesStayWithinTheMidiRangeAtBothEnds) {
  // Far to the left or far to the right of a wide face.
  EXPECT_EQ(KeyAt(120, 19, -1000, 15), 0);
  EXPECT_EQ(KeyAt(120, 19, -1000, 2), 0);
  EXPECT_EQ(KeyAt(120, 19, 1000, 15), 127);
  EXPECT_EQ(KeyAt(120, 19, 100000, 2), 127);
}

TEST(KeyboardLayout, ComputerKeysPlayTwoRowsFromNote48InEitherCase) {
  const char* const keys = "ZSXDCVGBHNJMQ2W3ER5T6Y7UI9O0P";
  for (std::int32_t i = 0; keys[i]; ++i) {
    const auto key = static_cast<std::uint32_t>(keys[i]);
    EXPECT_EQ(NoteOfKey(key), 48 + i) << keys[i];
    if (key >= 'A') {
      EXPECT_EQ(NoteOfKey(key + ('a' - 'A')), 48 + i) << keys[i];
    }
  }
  for (std::uint32_t other :
       {0x41u, 0x31u, 0x34u, 0x38u, 0x46u, 0x4Bu, 0x4Cu, 0x20u, 0x1D5u, 0x15Au})
    EXPECT_EQ(NoteOfKey(other), kNoNote) << other;
}

TEST(KeyboardLayout, HeldKeysPaintRedWhiteAndBlack) {
  platform::Surface surface(120, 19);
  platform::DC dc(surface);
  std::array<bool, kNotes> down{};
  down[38] = true;  // D: the second white key
  down[37] = true;  // C#: the first black key at x = 4
  Paint(dc, 120, 19, down);
  EXPECT_EQ(surface.Pixel(8, 15), 0xFF0000u);   // D, lower half
  EXPECT_EQ(surface.Pixel(2, 15), 0xFFFFFFu);   // C
  EXPECT_EQ(surface.Pixel(0, 15), 0x000000u);   // the line left of C
  EXPECT_EQ(surface.Pixel(5, 3), 0xFF0000u);    // C#
  EXPECT_EQ(surface.Pixel(11, 3), 0x000000u);   // D#
  EXPECT_EQ(surface.Pixel(17, 3), 0xFFFFFFu);   // no black key between E and F
  EXPECT_EQ(surface.Pixel(11, 12), 0xFF0000u);  // D below D#
}

}  // namespace keyboard_layout_test
}  // namespace
}  // namespace quillon::test
