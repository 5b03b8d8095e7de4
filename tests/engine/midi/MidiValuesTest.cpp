/*
 * Checks how two 7-bit halves share one 16-bit word, how that word scales to a float, and two
 * lookups on automation types and parameter fields. The high half sits in bits 7 to 13 and the low
 * half in bits 0 to 6, so setting one must keep the other.
 */
#include "engine/midi/MidiValues.h"

#include <gtest/gtest.h>

#include "engine/midi/ParameterFields.h"

namespace quillon {
namespace {

TEST(Midi14, HalvesCombineIntoOneWord) {
  std::int16_t word = 5;
  // The MSB setter returns only the shifted half, 0x40 << 7 = 0x2000, while the word keeps its low
  // 5. The LSB setter returns the whole word.
  EXPECT_EQ(SetMidi14Msb(word, 0x40), 0x2000);
  EXPECT_EQ(word, 0x2005);
  EXPECT_EQ(SetMidi14Lsb(word, 0x10), 0x2010);
  EXPECT_EQ(word, 0x2010);
  SetMidi14MsbNoResult(word, 0x01);
  EXPECT_EQ(word, 0x0090);
  SetMidi14LsbNoResult(word, 0x7F);
  EXPECT_EQ(word, 0x00FF);
}

TEST(Midi14, LsbAboveSevenBitsLeavesTheMsbAlone) {
  std::int16_t word = 0x2005;
  // 0x1FF is cut to 0x7F; below, 0x80 is cut to 0.
  EXPECT_EQ(SetMidi14Lsb(word, 0x1FF), 0x207F);
  SetMidi14LsbNoResult(word, 0x80);
  EXPECT_EQ(word, 0x2000);
}

TEST(Midi14, ToNormalizedScalesBy16256) {
  struct Case {
    std::int32_t value;
    float normalized;
  };
  // 0x3F80 is 127 << 7 = 16256, so a full MSB alone reaches 1.0 and 16383 lands slightly above it.
  const Case cases[] = {
      {0x3F80, 1.0f},
      {0, 0.0f},
      {0x1FC0, 0.5f},
      {16383, 16383.0f / 16256.0f},
      {0xFFFF, -1.0f / 16256.0f},  // the low 16 bits are signed
      {0x13F80, 1.0f},             // bits above 16 do not count
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Midi14ToNormalized(c.value), c.normalized) << c.value;
}

TEST(AutomationCodes, VoiceTypesAreAbove18) {
  EXPECT_FALSE(IsVoiceAutomationType(2));
  EXPECT_FALSE(IsVoiceAutomationType(18));
  EXPECT_TRUE(IsVoiceAutomationType(19));
  EXPECT_TRUE(IsVoiceAutomationType(25));
}

TEST(ParameterFields, DatatypeAndSizeOfEachField) {
  struct Case {
    std::int32_t field, datatype, size;
  };
  const Case cases[] = {
      {0, -1, -1},  {1, 1, -1}, {4, 8, 4},  {5, -1, -1}, {8, 1, 0},    {9, 4, 1},    {12, 1, -1},
      {13, -1, -1}, {15, 6, 4}, {16, 4, 1}, {17, 8, 4},  {18, -1, -1}, {-1, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParameterFieldDatatype(c.field), c.datatype) << c.field;
    EXPECT_EQ(ParameterFieldSize(c.field), c.size) << c.field;
  }
}

}  // namespace
}  // namespace quillon
