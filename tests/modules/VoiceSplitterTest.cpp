#include <gtest/gtest.h>

#include <vector>

#include "modules/signal/ug_voice_splitter.h"
#include "registry/Module_Info.h"
#include "tests/engine/container/ContainerFixture.h"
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

// In a structure of three voices, voice v giving 0.01 (v + 1), a splitter with two outputs wired
// to a single-voice sink: the splitter is cloned per voice, output k hears voice k alone, voice 2
// is dropped, and polyphony goes no further than the splitter.
TEST(VoiceSplitter, InAPolyphonicStructureOutputKCarriesVoiceK) {
  ContainerFixture f;
  f.registry.RegisterModule(std::make_unique<Module_Info>(
      u"VoiceSplitter", 0, 0, nullptr, &CreateDsp<ug_voice_splitter>, ModuleFlag::onStructure));
  f.top->SetPolyphony(3);
  f.top->SetReserveVoices(0);
  auto& notes = f.Make<TestNoteSource>(u"Test Note Source");
  auto& splitter = f.Make<ug_voice_splitter>(u"VoiceSplitter");
  PinList pins;
  splitter.ListInterface(pins);
  for (int k = 0; k < 2; ++k) {
    UPlug* out = splitter.AddPlug(std::make_unique<UPlug>(&splitter, pins.Pins().back()));
    out->AllocateBuffer();
  }
  auto& sink = f.Sink();
  f.Wire(notes, 0, splitter, 0);
  f.Wire(splitter, 1, sink, 0);
  f.Wire(splitter, 2, sink, 1);
  f.Start();
  f.Run(2);

  EXPECT_TRUE(splitter.Flags() & DspFlag::perVoice);
  EXPECT_FALSE(sink.Flags() & DspFlag::perVoice);
  for (std::int32_t v = 0; v < 3; ++v)
    EXPECT_EQ(f.Modules<ug_voice_splitter>(*f.top, v).size(), 1u) << "voice " << v;
  ASSERT_EQ(sink.heard[0].size(), 2u * kTestBlock);
  for (std::size_t n = kTestBlock; n < sink.heard[0].size(); ++n) {
    ASSERT_FLOAT_EQ(sink.heard[0][n], 0.01f) << n;
    ASSERT_FLOAT_EQ(sink.heard[1][n], 0.02f) << n;
  }
}

}  // namespace
}  // namespace quillon::test
