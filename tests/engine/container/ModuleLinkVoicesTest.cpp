// A module written from docs/document-to-dsp.md alone, run per voice: its link (handed over once,
// to the module the builder made) reaches every voice the structure clones, with no cloning code
// in the module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "engine/module/ModuleDescription.h"
#include "engine/module/ModuleLink.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon::test {
namespace {
namespace module_link_voices_test {

// What the document shares: a gain the GUI thread sets and the audio thread reads.
class GainLink : public ModuleLink {
 public:
  std::atomic<float> gain{0.0f};
};

// "Test Linked Gain": In x the link's gain -> Out (silent without a link).
class LinkedGain : public TestModule {
 public:
  ug_base* Create() override { return new LinkedGain; }
  void ListInterface(PinList& pins) override {
    pins.AudioIn(u"In", &in_).Default(u"0");
    pins.AudioOut(u"Out", &out_).Default(u"0");
  }
  std::int32_t Open() override {
    TestModule::Open();
    link_ = Link<GainLink>();
    Plug(1)->TransmitState(Clock(), kStateStreaming);
    return 0;
  }

 protected:
  void Work(std::int32_t offset, std::int32_t count) override {
    const float gain = link_ ? link_->gain.load(std::memory_order_relaxed) : 0.0f;
    for (std::int32_t i = offset; i < offset + count; ++i) out_[i] = in_[i] * gain;
  }

 private:
  float* in_ = nullptr;
  float* out_ = nullptr;
  GainLink* link_ = nullptr;
};

// Voice v of the note source gives 0.01 x (v + 1).
float SumOfVoices(std::int32_t voices) {
  float sum = 0;
  for (std::int32_t v = 0; v < voices; ++v) sum += 0.01f * static_cast<float>(v + 1);
  return sum;
}

TEST(ModuleLinkVoicesTest, EveryVoiceOfAPolyphonicModuleReadsTheDocumentsLink) {
  constexpr std::int32_t kVoices = 6;
  ContainerFixture f;
  f.registry.RegisterModule(std::make_unique<Module_Info>(
      u"Test Linked Gain", 0, 0, nullptr, &CreateDsp<LinkedGain>, ModuleFlag::onStructure));
  f.top->SetPolyphony(kVoices - 1);
  f.top->SetReserveVoices(1);
  auto& notes = f.Make<TestNoteSource>(u"Test Note Source");
  auto& gain = f.Make<LinkedGain>(u"Test Linked Gain");
  auto& sink = f.Sink();
  f.Wire(notes, 0, gain, 0);
  f.Wire(gain, 1, sink, 0);

  auto link = std::make_shared<GainLink>();
  link->gain = 2.0f;
  ModuleDescription description;  // what the document module's Describe fills
  description.link = link;
  gain.SetupFromDescription(description);
  description.link.reset();
  f.Start();

  ASSERT_EQ(f.top->GetVoiceCount(), kVoices);
  for (std::int32_t v = 0; v < kVoices; ++v) {
    auto modules = f.Modules<LinkedGain>(*f.top, v);
    ASSERT_EQ(modules.size(), 1u) << "voice " << v;
    EXPECT_EQ(modules[0]->Link<GainLink>(), link.get()) << "voice " << v;
  }
  f.Run(1);
  EXPECT_THAT(sink.heard[0], testing::Each(testing::FloatNear(2.0f * SumOfVoices(kVoices), 1e-5f)));

  link->gain = 0.5f;  // the document changes it while every voice plays
  sink.heard[0].clear();
  f.Run(1);
  EXPECT_THAT(sink.heard[0], testing::Each(testing::FloatNear(0.5f * SumOfVoices(kVoices), 1e-5f)));
  EXPECT_EQ(link.use_count(), 1 + kVoices) << "each voice holds the link as long as it lives";
}

}  // namespace module_link_voices_test
}  // namespace
}  // namespace quillon::test
