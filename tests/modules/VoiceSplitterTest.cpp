#include <gtest/gtest.h>

#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kIn = 0, kFirstOutput = 1;

// Clones of voices 0 to 2 (and a splitter that is not cloned, -1) with two outputs.
TEST(VoiceSplitter, EachVoiceWritesItsOwnOutputAndVoicesBeyondTheOutputsSleep) {
  struct Case {
    std::int32_t voice;
    std::int32_t output;  // -1: none
  };
  std::vector<float> x(300);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.001f * static_cast<float>(i + 1);
  const std::vector<float> silence(x.size(), 0.0f);
  for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{2, -1}}) {
    auto module = MakeModuleWithPlugs(u"VoiceSplitter", 2);
    module->SetVoiceId(c.voice);
    ModuleBench bench(std::move(module));
    bench.SetStreaming(kIn, x);
    bench.Run(300);
    for (std::int32_t k = 0; k < 2; ++k)
      EXPECT_EQ(bench.Output(k + kFirstOutput), k == c.output ? x : silence)
          << "voice " << c.voice << " output " << k;
    EXPECT_EQ(bench.IsSleeping(), c.output < 0) << "voice " << c.voice;
  }
}

TEST(VoiceSplitter, AStaticInputIsCopiedForABlockWithItsStateThenTheCloneSleeps) {
  ModuleBench bench(MakeModuleWithPlugs(u"VoiceSplitter", 2));
  bench.SetStatic(kIn, 0.4f);
  bench.Run(300);
  for (const float y : bench.Output(kFirstOutput)) ASSERT_EQ(y, 0.4f);
  EXPECT_EQ(bench.States(kFirstOutput).back(), (StateAnnouncement{0, 1}));
  EXPECT_TRUE(bench.IsSleeping());
}

}  // namespace
}  // namespace quillon::test
