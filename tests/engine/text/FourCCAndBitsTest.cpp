/*
 * Checks small conversions on integers: four-character codes to and from text, flag and float
 * bits, byte order, and time in samples. They share no state; the tests are mostly tables whose
 * rows sit on the edges where rounding, padding or a bit pattern changes the answer.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "engine/text/BitsAndTime.h"
#include "engine/text/FourCC.h"

namespace quillon {
namespace {

TEST(FourCC, PacksTheFirstCharacterHighest) {
  EXPECT_EQ(MakeFourCC("setp"), 0x73657470);
  // A three-letter literal ends in a zero byte, whereas StringToFourcc below fills short text with
  // blanks (0x20).
  EXPECT_EQ(MakeFourCC("ppc"), 0x70706300);

  struct Case {
    std::u16string text;
    std::int32_t code;
  };
  // Longer text is cut after four characters, so "toolong" gives the code of "tool".
  const Case cases[] = {
      {u"setp", 0x73657470},
      {u"ab", 0x61622020},
      {u"", 0x20202020},
      {u"toolong", 0x746F6F6C},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToFourcc(c.text), c.code);
}

TEST(FourCC, ToStringEndsAtTheFirstZeroByte) {
  struct Case {
    std::int32_t code;
    std::u16string text;
  };
  // Reading starts at the highest byte, so 0x61006263 gives "a" and drops the two letters behind
  // the zero. A byte above 0x7F becomes the character of the same number, not a negative one.
  const Case cases[] = {
      {0x73657470, u"setp"},
      {0x70706300, u"ppc"},
      {0, u""},
      {0x00616263, u""},
      {0x61006263, u"a"},
      {static_cast<std::int32_t>(0xE9616263), u"\u00e9abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(FourccToString(c.code), c.text);
}

TEST(Bits, SetFlagBitsAnswersWhetherTheWordStayed) {
  struct Case {
    std::int32_t word, mask;
    bool on;
    std::int32_t after;
    bool unchanged;
  };
  // In the last row one of the two mask bits is already set. The word still changes, from 0x10 to
  // 0x30, so the answer is false.
  const Case cases[] = {
      {0x0F, 0x30, true, 0x3F, false},  {0x3F, 0x30, true, 0x3F, true},
      {0x3F, 0x30, false, 0x0F, false}, {0x0F, 0x30, false, 0x0F, true},
      {0x10, 0x30, true, 0x30, false},
  };
  for (const auto& c : cases) {
    std::int32_t word = c.word;
    EXPECT_EQ(SetFlagBits(word, c.mask, c.on), c.unchanged);
    EXPECT_EQ(word, c.after);
  }
}

TEST(Bits, IsDenormalFindsEverySubnormalFloat) {
  struct Case {
    std::uint32_t bits;
    bool denormal;
  };
  // A subnormal has a zero exponent and a non-zero fraction. 0x007FFFFF is the largest one,
  // 0x00800000 the smallest normal number, and neither zero counts.
  const Case cases[] = {
      {0x00000000, false}, {0x80000000, false}, {0x00000001, true},  {0x80000001, true},
      {0x00400000, true},  {0x007FFFFF, true},  {0x00800000, false}, {0x3F800000, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsDenormal(std::bit_cast<float>(c.bits)), c.denormal) << std::hex << c.bits;
}

// The swapped values hold on a little-endian host.
TEST(Bits, BigEndianToHost32SwapsEachWord) {
  std::int32_t words[] = {0x01020304, static_cast<std::int32_t>(0xAABBCCDD)};
  BigEndianToHost32(words, 2);
  EXPECT_EQ(words[0], 0x04030201);
  EXPECT_EQ(words[1], static_cast<std::int32_t>(0xDDCCBBAA));
  BigEndianToHost32(words, 0);
  // A null pointer must be harmless even with a count that is not zero.
  BigEndianToHost32(nullptr, 5);
  EXPECT_EQ(words[0], 0x04030201);
}

TEST(SampleTime, MillisecondsAndSamplesConvertWithTheirRounding) {
  struct Case {
    std::int32_t ms, rate;
    std::int64_t samples;
  };
  // The fraction is dropped: 1 ms at 44100 Hz is 44.1 samples and gives 44.
  const Case toSamples[] = {
      {1500, 44100, 66150},
      {1, 44100, 44},
      {-1500, 48000, -72000},
      {2147483647, 192000, 412316860224},  // no intermediate overflow
  };
  for (const auto& c : toSamples) EXPECT_EQ(MillisecondsToSamples(c.ms, c.rate), c.samples);

  struct Back {
    std::int64_t samples;
    std::int32_t rate;
    std::int64_t ms;
  };
  // This direction rounds to the nearest: 22 samples are 0.499 ms and give 0, 23 are 0.52 ms and
  // give 1. A rate of 0 gives 0 instead of a division by zero.
  const Back toMs[] = {{66150, 44100, 1500}, {22, 44100, 0}, {23, 44100, 1}, {100, 0, 0}};
  for (const auto& c : toMs) EXPECT_EQ(SamplesToMilliseconds(c.samples, c.rate), c.ms);
}

}  // namespace
}  // namespace quillon
