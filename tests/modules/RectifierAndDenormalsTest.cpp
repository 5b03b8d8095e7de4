/*
 * Feeds module inputs through a test bench and checks the samples, state announcements and sleep
 * times that come back. The first test streams one bit pattern per sample through three modules
 * and compares the results as raw bits. The second follows one module as its input goes from
 * static to streaming and back, in blocks of 96 samples.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace rectifier_and_denormals_test {

constexpr std::int32_t kIn = 0, kOut = 1;

// Bits are kept as integers because a float comparison would take -0 for +0 and would find a NaN
// unequal to itself.
struct BitCase {
  const char* what;
  std::uint32_t in;
  // The input with bit 31 cleared, so 0xBE99999A becomes 0x3E99999A; subnormals are expected to
  // survive.
  std::uint32_t rectified;
  // 5 for a subnormal input of either sign and 0 for the rest, zeros, infinities and NaNs
  // included.
  float detected;
  // Subnormals and -0 become +0; the other patterns stay as they are, sign included.
  std::uint32_t cleaned;
};

// Expected values by the IEEE 754 single-precision layout: sign bit 31, exponent bits 23-30.
const std::vector<BitCase> kBitCases = {
    {"smallest subnormal", 0x00000001, 0x00000001, 5.0f, 0x00000000},
    {"largest subnormal", 0x007FFFFF, 0x007FFFFF, 5.0f, 0x00000000},
    {"negative smallest subnormal", 0x80000001, 0x00000001, 5.0f, 0x00000000},
    {"negative largest subnormal", 0x807FFFFF, 0x007FFFFF, 5.0f, 0x00000000},
    {"smallest normal", 0x00800000, 0x00800000, 0.0f, 0x00800000},
    {"negative smallest normal", 0x80800000, 0x00800000, 0.0f, 0x80800000},
    {"+0", 0x00000000, 0x00000000, 0.0f, 0x00000000},
    {"-0", 0x80000000, 0x00000000, 0.0f, 0x00000000},
    {"NaN", 0x7FC00000, 0x7FC00000, 0.0f, 0x7FC00000},
    {"negative NaN with payload", 0xFFC00001, 0x7FC00001, 0.0f, 0xFFC00001},
    {"+Inf", 0x7F800000, 0x7F800000, 0.0f, 0x7F800000},
    {"-Inf", 0xFF800000, 0x7F800000, 0.0f, 0xFF800000},
    {"-0.3", 0xBE99999A, 0x3E99999A, 0.0f, 0xBE99999A},
};

// Every case streamed through the module under the engine, which flushes denormals as it runs.
std::vector<std::uint32_t> RenderBits(std::u16string_view id) {
  std::vector<float> in;
  for (const auto& c : kBitCases) in.push_back(std::bit_cast<float>(c.in));
  ModuleBench bench(MakeModule(id));
  bench.SetStreaming(kIn, in);
  // One sample is run per case, so output index i answers case i.
  bench.Run(static_cast<std::int64_t>(in.size()));
  std::vector<std::uint32_t> out;
  for (const float y : bench.Output(kOut)) out.push_back(std::bit_cast<std::uint32_t>(y));
  return out;
}

TEST(RectifierAndDenormals, ActOnTheBitsOfEachSampleWithDenormalsFlushed) {
  const auto rectified = RenderBits(u"Rectifier");
  const auto detected = RenderBits(u"Denormal Detector");
  const auto cleaned = RenderBits(u"Denormal Cleaner");
  for (std::size_t i = 0; i < kBitCases.size(); ++i) {
    const BitCase& c = kBitCases[i];
    EXPECT_EQ(rectified[i], c.rectified) << c.what;
    EXPECT_EQ(detected[i], std::bit_cast<std::uint32_t>(c.detected)) << c.what;
    EXPECT_EQ(cleaned[i], c.cleaned) << c.what;
  }
}

TEST(GenericOneInOneOut, StaticInputMakesTheOutputStaticAndSleepsABlockLater) {
  ModuleBench bench(MakeModule(u"Rectifier"));  // unconnected input: static 0 V
  bench.Run(96);
  EXPECT_FALSE(bench.IsSleeping());
  bench.Run(96);
  EXPECT_TRUE(bench.IsSleeping());
  // Two blocks have run, one of them after the countdown of a block was over: 96 + 96 = 192.
  EXPECT_EQ(bench.SleepingSince(), 192);
  for (const float y : bench.Output(kOut)) ASSERT_EQ(std::bit_cast<std::uint32_t>(y), 0u);

  // Streaming from 300, static -0.25 from 450: each announced at its own sample; the countdown
  // of one block (96) runs out in the block [480, 576), so the module is asleep after [576, 672).
  bench.SetStreaming(kIn, std::vector<float>(150, -0.3f), 300);
  // 300 + 150 = 450, so the static value takes over right after the last streamed sample.
  bench.SetStatic(kIn, -0.25f, 450);
  // The clock stands at 192, so this runs to 576.
  bench.Run(576 - 192);
  EXPECT_FALSE(bench.IsSleeping());
  bench.Run(96);
  EXPECT_TRUE(bench.IsSleeping());
  EXPECT_EQ(bench.SleepingSince(), 672);
  EXPECT_EQ(bench.States(kOut),
            (std::vector<StateAnnouncement>{
                {0, kStateOneOff}, {300, kStateStreaming}, {450, kStateOneOff}}));
  const auto& out = bench.Output(kOut);
  EXPECT_EQ(out[299], 0.0f);
  EXPECT_EQ(out[300], 0.3f);
  EXPECT_EQ(out[449], 0.3f);
  for (std::size_t i = 450; i < 576; ++i) ASSERT_EQ(out[i], 0.25f) << i;
}

}  // namespace rectifier_and_denormals_test
}  // namespace
}  // namespace quillon::test
