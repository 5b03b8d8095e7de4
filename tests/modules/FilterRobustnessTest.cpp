// What every pitch-controlled filter must survive: non-finite input, controls far outside their
// range, and long decaying tails.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/text/TextCodec.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace filter_robustness_test {

// The plug numbers the tests need to drive one kind of filter. Every plug in `outputs` is checked,
// so a filter with several responses lists them all.
struct FilterPins {
  const char16_t* id;
  std::int32_t pitch, resonance, freqScale;  // resonance -1: none
  std::vector<std::int32_t> outputs;
};

// Each test below loops over this table, so a filter added here is put through all of them.
const std::vector<FilterPins> kFilters = {
    {u"1 Pole LP", 1, -1, 3, {2}},         {u"1 Pole HP", 1, -1, 3, {2}},
    {u"All Pass", 1, 2, 4, {3}},           {u"Moog Filter", 1, 2, 6, {3}},
    {u"SV Filter", 1, 2, 7, {3, 4, 5, 6}}, {u"Parametric EQ", 1, 2, 6, {3}},
};
constexpr std::int32_t kSignal = 0;

std::string Name(const FilterPins& f) { return platform::Utf16ToUtf8(f.id); }

// The seed is fixed, so every run and every filter gets the same samples. The top 24 bits of the
// seed fit a float exactly: 0 to 16777215 divided by 8388608 is 0 to just under 2, and less 1 that
// is -1 to just under 1, times the amplitude.
std::vector<float> Noise(std::size_t n, float amplitude) {
  std::vector<float> x(n);
  std::uint32_t seed = 12345;
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return x;
}

TEST(FilterRobustness, NonFiniteInputLeavesNoPoisonedStateOnceTheInputIsFiniteAgain) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const FilterPins& f : kFilters) {
    auto x = Noise(960, 0.5f);
    x[10] = std::numeric_limits<float>::quiet_NaN();
    x[20] = inf;
    x[300] = -inf;
    ModuleBench bench(MakeModule(f.id));
    bench.SetStreaming(kSignal, x);
    bench.Run(960);
    // The state is reset at the end of the call that met the bad sample: the next block is clean.
    for (const std::int32_t pin : f.outputs) {
      const auto& out = bench.Output(pin);
      // Samples 10 and 20 spoil only the block 0 to 95, so checking starts at 96. Sample 300 lies
      // in the block 288 to 383, which is skipped below, and from 384 on the output must be finite
      // again.
      for (std::size_t i = 96; i < 960; ++i) {
        if (i >= 288 && i < 384) continue;  // the block of the second bad sample
        ASSERT_TRUE(std::isfinite(out[i])) << Name(f) << " " << i;
      }
    }
  }
}

TEST(FilterRobustness, ControlsFarOutsideTheirRangeKeepEveryOutputFiniteAndBounded) {
  std::vector<float> sweep(4000);  // a streaming pitch from -20 V to 120 V
  for (std::size_t i = 0; i < sweep.size(); ++i) sweep[i] = -2.0f + 14.0f * i / sweep.size();
  for (const FilterPins& f : kFilters) {
    for (const char* scale : {"0", "1"}) {
      // 99 is not a pitch but the mark for the streaming sweep. The others are held still, and
      // 1000 stands for 10000 V.
      for (const float pitch : {-10.0f, -0.2f, 0.0f, 1.0f, 1.5f, 10.0f, 1000.0f, 99.0f}) {
        for (const float res : {-1.0f, 0.0f, 1.0f, 10.0f}) {
          ModuleBench bench(MakeModule(f.id));
          bench.SetValueText(f.freqScale, scale);
          if (pitch == 99.0f)
            bench.SetStreaming(f.pitch, sweep);
          else
            bench.SetStatic(f.pitch, pitch);
          // A filter without a resonance plug simply repeats the same run for each value of `res`.
          if (f.resonance >= 0) bench.SetStatic(f.resonance, res);
          bench.SetStreaming(kSignal, Noise(4000, 0.5f));
          bench.Run(4000);
          for (const std::int32_t pin : f.outputs)
            for (const float y : bench.Output(pin))
              ASSERT_TRUE(std::isfinite(y) && std::fabs(y) < 1e4f)
                  << Name(f) << " scale " << scale << " pitch " << pitch << " res " << res << " y "
                  << y;
        }
      }
    }
  }
}

TEST(FilterRobustness, DecayingTailHoldsNoDenormalsAndTheFilterSleeps) {
  for (const FilterPins& f : kFilters) {
    ModuleBench bench(MakeModule(f.id));
    bench.SetStreaming(kSignal, Impulse(96));
    bench.SetStatic(kSignal, 0.0f, 96);
    // Ten seconds leave the impulse's tail time to die away. The input turns static at sample 96,
    // without which the filter would have no reason to sleep.
    bench.Run(10 * 44100);
    EXPECT_TRUE(bench.IsSleeping()) << Name(f);
    for (const std::int32_t pin : f.outputs) {
      for (const float y : bench.Output(pin)) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(y);
        // A denormal has all exponent bits zero and some mantissa bit set. A true zero has neither
        // and passes, which is how the tail has to end.
        ASSERT_FALSE((bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0) << Name(f);
      }
      EXPECT_EQ(bench.Output(pin).back(), 0.0f) << Name(f);
    }
  }
}

// Below 1 Hz a filter's once-a-second check is a timer of no samples: every filter still moves
// on, streaming and then settling on a static input.
TEST(FilterRobustness, BelowOneHertzEveryFilterMovesOn) {
  // A filter stuck on a timer that never advances would hang, so the loop runs in a process of its
  // own under a time limit.
  InFreshProcessWithin(120, [] {
    // At 0.999 Hz one second is 0.999 samples, which cuts down to 0; the lower rates do the same.
    for (const float rate : {0.001f, 0.5f, 0.999f}) {
      for (const FilterPins& f : kFilters) {
        ModuleBench bench(MakeModule(f.id), {.sampleRate = rate});
        bench.SetStreaming(kSignal, Noise(480, 0.5f));
        bench.SetStatic(kSignal, 0.25f, 480);
        bench.Run(960);
        EXPECT_EQ(bench.Clock(), 960) << Name(f) << " at " << rate << " Hz";
        for (const std::int32_t pin : f.outputs)
          for (const float y : bench.Output(pin)) ASSERT_TRUE(std::isfinite(y)) << Name(f);
      }
    }
  });
}

// A structure's largest polyphony: 128 voices and 32 reserve, each with its own state over the
// shared tables.
TEST(FilterRobustness, OneHundredAndSixtyVoicesEachComputeTheSameAndAllSleep) {
  constexpr std::int32_t kVoices = 160;
  for (const FilterPins& f : kFilters) {
    ModuleBench bench(MakeModule(f.id), {44100, 96, {}, kVoices});
    bench.SetStreaming(kSignal, Noise(960, 0.5f));
    bench.Run(960);
    for (const std::int32_t pin : f.outputs) {
      const float* first = bench.Voice(0).Plug(pin)->GetSamplePtr();
      // Buffers hold the latest block only, so this compares the last 96 of the 960 samples. All
      // voices get the same input, so any difference means that one voice's state has leaked into
      // another's.
      for (std::int32_t v = 1; v < kVoices; ++v) {
        const float* other = bench.Voice(v).Plug(pin)->GetSamplePtr();
        ASSERT_TRUE(std::equal(first, first + 96, other)) << Name(f) << " voice " << v;
      }
    }
    // The silence starts at the current clock, after the noise, so every voice has a real tail to
    // decay before it may sleep.
    bench.SetStatic(kSignal, 0.0f, bench.Clock());
    bench.Run(10 * 44100);
    for (std::int32_t v = 0; v < kVoices; ++v)
      ASSERT_TRUE(bench.Voice(v).IsSleeping()) << Name(f) << " voice " << v;
  }
}

}  // namespace filter_robustness_test
}  // namespace
}  // namespace quillon::test
