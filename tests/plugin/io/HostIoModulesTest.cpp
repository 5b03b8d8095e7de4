// "VST Output" on a module bench with host buffers of the test's own: the 50 ms fade, its
// completion reports, MIDI into the FIFO; and the host channel rule both host IO modules share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "plugin/io/HostIoPort.h"
#include "plugin/io/ug_vst_out.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kMidiIn = 0;
constexpr std::int32_t kAudio =
    1;  // and 2: two audio pins, as two wires to the document's spare make

// The module with the plugs its document would give it: "MIDI In" and two "Audio" pins.
std::unique_ptr<ug_base> VstOutputWithTwoAudioPins() {
  auto module = std::make_unique<ug_vst_out>();
  PinList pins;
  module->ListInterface(pins);
  module->AddPlug(std::make_unique<UPlug>(module.get(), pins[0]));
  for (int k = 0; k < 2; ++k) module->AddPlug(std::make_unique<UPlug>(module.get(), pins[1]));
  return module;
}

TEST(HostChannelFor, PinsBeyondTheHostsChannelsUseChannelZeroAndUnwiredPinsNone) {
  float a = 0, b = 0;
  float* two[] = {&a, &b};
  struct Case {
    std::int32_t pin;
    std::int32_t count;
    bool wired;
    float* expected;
  } cases[] = {
      {0, 2, true, &a},       {1, 2, true, &b},      {2, 2, true, &a},  // more pins than channels
      {1, 1, true, &a},       {0, 0, true, nullptr},                    // the host gave no channel
      {1, 2, false, nullptr},  // an unwired spare touches nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(HostChannelFor(c.pin, two, c.count, c.wired), c.expected)
        << c.pin << " of " << c.count;
  EXPECT_EQ(HostChannelFor<float>(0, nullptr, 2, true), nullptr);
}

class VstOutputBench : public testing::Test {
 protected:
  VstOutputBench() : bench_(VstOutputWithTwoAudioPins()) {
    bench_.SetStreaming(kAudio, std::vector<float>(44100, 0.5f));
    bench_.SetStreaming(kAudio + 1, std::vector<float>(44100, -0.25f));
  }
  ug_vst_out& Module() { return static_cast<ug_vst_out&>(bench_.Module()); }
  // One host block of n samples into `out` (and the second channel into `second`).
  void Block(std::vector<float>& out, std::int32_t n) {
    out.assign(static_cast<std::size_t>(n), -9.0f);
    second_.assign(static_cast<std::size_t>(n), -9.0f);
    float* channels[] = {out.data(), second_.data()};
    Module().SetHostBuffers(channels, 2);
    bench_.Run(n);
  }
  int FadeMessages() {
    int count = 0;
    for (const GuiMessage& m : bench_.GuiMessages()) count += m.handle == -4 ? 1 : 0;
    return count;
  }
  ModuleBench bench_;
  std::vector<float> second_;
};

TEST_F(VstOutputBench, CopiesThenFadesOutIn50MsAndReportsSilenceEveryBlockAfter) {
  std::vector<float> out;
  Block(out, 96);  // the engine starts; the bench's wire carries the audio
  Block(out, 96);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.5f; }));
  Module().StartFade(true);
  std::vector<float> faded, fadedSecond;
  for (int b = 0; b < 24; ++b) {
    Block(out, 96);
    faded.insert(faded.end(), out.begin(), out.end());
    fadedSecond.insert(fadedSecond.end(), second_.begin(), second_.end());
  }
  // g(j) = 1 - j * 20 / 44100, so silence after 2205 samples (give or take the float sums), and
  // both channels take the same gain at every sample.
  for (std::size_t j = 0; j < 2200; ++j) {
    ASSERT_NEAR(faded[j], 0.5 * (1.0 - static_cast<double>(j) * 20.0 / 44100.0), 1e-4) << j;
    ASSERT_EQ(fadedSecond[j], -0.5f * faded[j]) << j;
  }
  const auto firstSilent = std::find(faded.begin(), faded.end(), 0.0f) - faded.begin();
  EXPECT_EQ(std::find(fadedSecond.begin(), fadedSecond.end(), 0.0f) - fadedSecond.begin(),
            firstSilent);
  EXPECT_NEAR(static_cast<double>(firstSilent), 2205.0, 2.0);
  EXPECT_TRUE(
      std::all_of(faded.begin() + firstSilent, faded.end(), [](float s) { return s == 0.0f; }));
  EXPECT_EQ(bench_.Shell().fadeOutCompletions, 24 - 2205 / 96)
      << "each block at silence reports again";
  EXPECT_GE(FadeMessages(), 1);
  EXPECT_EQ(Module().Gain(), 0.0f);
}

TEST_F(VstOutputBench, AFadeInReturnsToFullGainAndPlainCopies) {
  std::vector<float> out;
  Block(out, 96);
  Module().StartFade(true);
  for (int b = 0; b < 24; ++b) Block(out, 96);
  Module().StartFade(false);
  for (int b = 0; b < 24; ++b) Block(out, 96);
  EXPECT_EQ(Module().Gain(), 1.0f);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.5f; }));
}

TEST_F(VstOutputBench, MidiOfAnyChannelGoesIntoTheFifoWithItsTime) {
  std::vector<float> out;
  bench_.SendMidi(kMidiIn, {0x9F, 64, 1}, 40);
  bench_.SendMidi(kMidiIn, {}, 41);  // nothing to pass on
  bench_.SendMidi(kMidiIn, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 42);
  Block(out, 96);
  TimedMidiFifo& fifo = Module().Fifo();
  TimedMidiFifo::Record record;
  for (const auto& [time, length, status] : {std::tuple{40, 3, 0x9F}, std::tuple{42, 6, 0xF0}}) {
    ASSERT_FALSE(fifo.IsEmpty());
    fifo.Advance(fifo.Read(record));
    EXPECT_EQ(record.time, time);
    ASSERT_EQ(record.length, length);
    EXPECT_EQ(record.first[0], status);
  }
  EXPECT_TRUE(fifo.IsEmpty());
}

}  // namespace
}  // namespace quillon::test
