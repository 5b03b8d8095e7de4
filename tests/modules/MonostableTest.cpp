/*
 * Drives the Monostable module with gate signals and reduces its output to [start, end) runs,
 * which are compared as a whole, so a stray or split pulse fails too. The length input carries a
 * tenth of its voltage, and one volt makes a tenth of a second: 0.05 at 1000 Hz is 0.5 V and 50
 * samples.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace monostable_test {

constexpr std::int32_t kIn = 0, kLength = 1, kOut = 2;
constexpr float kHigh = 0.5f;

// The samples at which the output is 5 V, as [start, end) runs; every sample must be 0 or 5 V.
std::vector<std::pair<std::int64_t, std::int64_t>> Pulses(const std::vector<float>& out) {
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_TRUE(out[i] == 0.0f || out[i] == kHigh) << i;
    if (out[i] != kHigh) continue;
    const auto s = static_cast<std::int64_t>(i);
    // A high sample next to the last run lengthens it, so highs at 10 and 11 give {10, 12}; after
    // a gap a new run begins.
    if (!runs.empty() && runs.back().second == s)
      ++runs.back().second;
    else
      runs.emplace_back(s, s + 1);
  }
  return runs;
}

using Runs = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Each high is [from, to) and has to end by n, as std::fill checks no bounds.
std::vector<float> Gate(std::size_t n, std::vector<std::pair<std::size_t, std::size_t>> highs) {
  std::vector<float> x(n, 0.0f);
  for (auto [from, to] : highs)
    std::fill(x.begin() + static_cast<std::ptrdiff_t>(from),
              x.begin() + static_cast<std::ptrdiff_t>(to), kHigh);
  return x;
}

TEST(Monostable, OneVoltMakesATenthOfASecondAtEveryRateFromTheEdgeSample) {
  for (const float rate : {44100.0f, 48000.0f, 1000.0f}) {
    const auto n = static_cast<std::int64_t>(rate / 10);
    for (const bool streaming : {true, false}) {
      ModuleBench bench(MakeModule(u"Monostable"), {.sampleRate = rate});
      bench.SetStatic(kLength, 0.1f);
      // The streamed gate falls at 60 and the static one stays high; both must give the same
      // single pulse from 37.
      if (streaming)
        bench.SetStreaming(kIn, Gate(n + 200, {{37, 60}}));
      else
        bench.SetStatic(kIn, kHigh, 37);
      bench.Run(n + 300);
      EXPECT_EQ(Pulses(bench.Output(kOut)), (Runs{{37, 37 + n}})) << rate << " " << streaming;
      EXPECT_EQ(bench.States(kOut), (std::vector<StateAnnouncement>{{0, 1}, {37, 1}, {37 + n, 1}}));
    }
  }
}

TEST(Monostable, AZeroNegativeOrNaNLengthGivesOneSample) {
  for (const float length : {0.0f, -0.3f, std::numeric_limits<float>::quiet_NaN()}) {
    ModuleBench bench(MakeModule(u"Monostable"));
    bench.SetStatic(kLength, length);
    bench.SetStreaming(kIn, Gate(100, {{20, 30}}));
    bench.Run(100);
    EXPECT_EQ(Pulses(bench.Output(kOut)), (Runs{{20, 21}})) << length;
  }
}

TEST(Monostable, EdgesDuringAPulseAreIgnoredAndOneAtItsEndSampleStartsANewOne) {
  // 1000 Hz and 0.5 V: 50 samples.
  ModuleBench bench(MakeModule(u"Monostable"), {.sampleRate = 1000.0f});
  bench.SetStatic(kLength, 0.05f);
  bench.SetStreaming(kIn, Gate(300, {{10, 12}, {20, 25}, {60, 62}, {140, 150}}));
  bench.Run(300);
  // The edge at 20 is lost. The one at 60 = 10 + 50 starts a pulse with no low sample between, so
  // Pulses joins the two into {10, 110}.
  EXPECT_EQ(Pulses(bench.Output(kOut)), (Runs{{10, 110}, {140, 190}}))
      << "the edge at 60 is the end sample of the first pulse";
}

TEST(Monostable, AnInputRestingAtTwoAndAHalfVoltsDoesNothing) {
  std::vector<float> in = Gate(200, {{10, 20}});
  // When the pulse ends at 60 the input still rests at 0.25, which must not count as high.
  std::fill(in.begin() + 20, in.end(), 0.25f);
  ModuleBench bench(MakeModule(u"Monostable"), {.sampleRate = 1000.0f});
  bench.SetStatic(kLength, 0.05f);
  bench.SetStreaming(kIn, in);
  bench.Run(200);
  EXPECT_EQ(Pulses(bench.Output(kOut)), (Runs{{10, 60}}));
}

TEST(Monostable, ALongPulseOverAStaticInputEndsOnTimeAndTheModuleThenSleeps) {
  ModuleBench bench(MakeModule(u"Monostable"), {.sampleRate = 1000.0f});
  bench.SetStatic(kLength, 1.0f);  // 10 V: one second
  // After 300 no input event comes, so the end at 1150 = 150 + 1000 has to come from the module's
  // own count.
  bench.SetStatic(kIn, kHigh, 150);
  bench.SetStatic(kIn, 0.0f, 300);
  bench.Run(1500);
  EXPECT_EQ(Pulses(bench.Output(kOut)), (Runs{{150, 1150}}));
  EXPECT_EQ(bench.States(kOut).back(), (StateAnnouncement{1150, 1}));
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(Monostable, ABlockLongPulseEndsOnTimeToo) {
  // The bench's block is 96 samples: 96 samples at 960 Hz is 1 V.
  ModuleBench bench(MakeModule(u"Monostable"), {.sampleRate = 960.0f});
  bench.SetStatic(kLength, 0.1f);
  // Start and end both fall on a block boundary, 96 and 192.
  bench.SetStatic(kIn, kHigh, 96);
  bench.Run(1000);
  EXPECT_EQ(Pulses(bench.Output(kOut)), (Runs{{96, 192}}));
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(Monostable, NaNSamplesNeitherStartAPulseNorStallTheModule) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // The step from NaN to 5 V at 100 counts as an edge, and the pulse runs out at 150 though the
  // input is NaN again from 110.
  std::vector<float> in(200, kNaN);
  std::fill(in.begin() + 100, in.begin() + 110, kHigh);
  ModuleBench bench(MakeModule(u"Monostable"), {.sampleRate = 1000.0f});
  bench.SetStatic(kLength, 0.05f);
  bench.SetStreaming(kIn, in);
  bench.Run(200);
  EXPECT_EQ(Pulses(bench.Output(kOut)), (Runs{{100, 150}}));
}

}  // namespace monostable_test
}  // namespace
}  // namespace quillon::test
