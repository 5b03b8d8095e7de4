// The "VST Plugin" DSP module on the module bench, running the hosted-plug-in probe: the process
// variants (replacing, accumulating, aligned), the MIDI the plug-in receives byte for byte, the
// channel filter, controller automation of its parameters and its MIDI coming back out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/module/ModuleDescription.h"
#include "engine/queue/QueMessages.h"
#include "hosting/vstplugin/VST_HostApp.h"
#include "hosting/vstplugin/VstGuiParameters.h"
#include "hosting/vstplugin/VstControllerMap.h"
#include "hosting/vstplugin/VstPluginHost.h"
#include "hosting/vstplugin/VstPluginLink.h"
#include "hosting/vstplugin/ug_vst_plugin.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace vst_plugin_module_test {

using Bytes = std::vector<std::uint8_t>;
using M = ug_vst_plugin;

// Forwards the plug-in's MIDI to the module, as the document does.
class Owner final : public VST_HostApp {
 public:
  void StartIdle() override {}
  void StopIdle() override {}
  void OnPluginEvents(const vst2::VstEvents* events) override {
    if (module) module->SendPluginMidi(events);
  }
  std::intptr_t SetHostTime(vst2::VstTimeInfo*) override { return 0; }
  const vst2::VstTimeInfo* GetHostTimeInfo(std::int32_t) override { return nullptr; }
  std::int32_t GetHostSampleRate() override { return 44100; }
  std::int32_t GetHostBlockSize() override { return 96; }
  std::int32_t ChooseFile(std::int32_t, const std::u16string&, std::u16string&) override {
    return 0;
  }
  void OnAutomate(std::int32_t, float) override {}
  void OnUpdateDisplay() override {}
  void OnIoChanged() override {}
  ug_vst_plugin* module = nullptr;
};

// The probe hosted by a module on the bench.
struct HostedBench {
  explicit HostedBench(int variant, ModuleBench::Options options = {},
                       std::vector<std::int32_t> controllerCodes = {})
      : probe(ProbeRecordOf(ProbePath(variant))) {
    EXPECT_FALSE(host.Load(Wide(ProbePath(variant))));
    auto made = std::make_unique<ug_vst_plugin>();
    owner.module = made.get();
    controllerCodes.resize(hostedprobe::kParams, -1);
    controllers.Publish(BuildControllerMap(controllerCodes));
    ModuleDescription description;
    description.link = std::make_shared<VstPluginLink>(host, controllers);
    made->SetupFromDescription(description);
    // One plug per pin: the audio pins are the plug-made kind the bench leaves to the document.
    PinList pins;
    made->ListInterface(pins);
    for (const PinDescription& d : pins.Pins())
      made->AddPlug(std::make_unique<UPlug>(made.get(), d));
    probe.quiet = false;
    bench = std::make_unique<ModuleBench>(std::move(made), options);
  }
  ug_vst_plugin& Module() { return static_cast<ug_vst_plugin&>(bench->Module()); }
  std::vector<hostedprobe::ReceivedEvent> Events() const {
    return {probe.events.begin(), probe.events.begin() + probe.eventCount};
  }

  hostedprobe::ProbeRecord& probe;
  Owner owner;
  VstPluginHost host{&owner};
  ControllerMapSlot controllers;
  std::unique_ptr<ModuleBench> bench;
};

std::vector<float> Ramp(std::size_t n) {
  std::vector<float> samples(n);
  for (std::size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(i + 1) / 4096.0f;
  return samples;
}

TEST(VstPluginModule, ReplacingAndAccumulatingPluginsPlayTheirInputUnchanged) {
  // The probe doubles its input at "Gain" 0.5: an identity. The version-1 probe cannot replace,
  // so it adds into outputs that must have been zeroed first.
  for (const int variant : {0, 1}) {
    SCOPED_TRACE(variant);
    HostedBench b(variant);
    const std::vector<float> input = Ramp(960);
    b.bench->SetStreaming(M::kSignalIn, input);
    b.bench->Run(960);
    EXPECT_EQ(b.bench->Output(M::kSignalOut), input);
    EXPECT_EQ(b.probe.sampleRate, 44100.0f);
    EXPECT_EQ(b.probe.setBlockSize, 96);
    EXPECT_LE(b.probe.lastBlockSize, 96);
  }
}

TEST(VstPluginModule, AlignedBlocksOf96HaveNoDelayAndBlocksOf100SettleAt28) {
  for (const std::int32_t block : {96, 100}) {
    SCOPED_TRACE(block);
    ModuleBench::Options options;
    options.hostBlock = block;
    options.fixedInputs = {{M::kAlignmentFix, "1"}};
    HostedBench b(0, options);
    const std::vector<float> input = Ramp(20 * static_cast<std::size_t>(block));
    b.bench->SetStreaming(M::kSignalIn, input);
    b.bench->Run(static_cast<std::int64_t>(input.size()));
    const std::vector<float>& out = b.bench->Output(M::kSignalOut);
    EXPECT_EQ(b.probe.lastBlockSize, 32);
    const std::int32_t delay = block == 96 ? 0 : 28;
    const std::size_t settled = block == 96 ? 0 : 7 * 100;
    for (std::size_t t = settled; t < out.size(); ++t)
      ASSERT_EQ(out[t], input[t - static_cast<std::size_t>(delay)]) << t;
    for (const float sample : out)
      ASSERT_TRUE(sample == 0.0f || std::find(input.begin(), input.end(), sample) != input.end())
          << "a sample not produced yet is silence, never an old one";
  }
}

TEST(VstPluginModule, MessagesReachThePluginAtTheirFrameAsTheRecordsLayThemOut) {
  HostedBench b(0);
  b.bench->Run(96);
  b.bench->SendMidi(M::kMidiIn, {0xC2, 5}, 96 + 10);
  b.bench->SendMidi(M::kMidiIn, {0x92, 60, 100}, 96 + 20);
  b.bench->SendMidi(M::kMidiIn, {0xF0, 0x7E, 0x01, 0xF7}, 96 + 30);
  b.bench->Run(96);
  const auto events = b.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, 1);
  EXPECT_EQ(events[0].byteSize, 24);
  EXPECT_EQ(events[0].deltaFrames, 10);
  EXPECT_EQ(events[0].midiData, (std::array<std::uint8_t, 4>{0xC2, 5, 0xFF, 0}));
  EXPECT_EQ(events[1].midiData, (std::array<std::uint8_t, 4>{0x92, 60, 100, 0}));
  EXPECT_EQ(events[1].deltaFrames, 20);
  EXPECT_EQ(events[2].type, 6);
  EXPECT_EQ(events[2].dumpBytes, 4);
  EXPECT_EQ(Bytes(events[2].dump.begin(), events[2].dump.begin() + 4),
            (Bytes{0xF0, 0x7E, 0x01, 0xF7}));
  // The probe echoes them to its host: out of "MIDI Out" at their frames.
  const std::vector<SentMidi> expected = {
      {96 + 10, {0xC2, 5, 0xFF}}, {96 + 20, {0x92, 60, 100}}, {96 + 30, {0xF0, 0x7E, 0x01, 0xF7}}};
  EXPECT_EQ(b.bench->Midi(M::kMidiOut), expected);
}

TEST(VstPluginModule, OnChannelThreeANoteOfChannelOneIsDroppedAndSysexPasses) {
  ModuleBench::Options options;
  options.fixedInputs = {{M::kChannel, "2"}};
  HostedBench b(0, options);
  b.bench->Run(96);
  b.bench->SendMidi(M::kMidiIn, {0x90, 60, 100}, 100);
  b.bench->SendMidi(M::kMidiIn, {0x92, 61, 100}, 101);
  b.bench->SendMidi(M::kMidiIn, {0xF0, 0x01, 0xF7}, 102);
  b.bench->Run(96);
  const auto events = b.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].midiData[1], 61);
  EXPECT_EQ(events[1].type, 6);
}

TEST(VstPluginModule, LongSysexMessagesThatWrapTheRingArriveWhole) {
  HostedBench b(0);
  b.probe.quiet = true;
  std::int64_t time = 0;
  // 600-byte messages: the second and later ones wrap around the 1024-byte ring.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Bytes message(600);
    for (std::size_t i = 0; i < message.size(); ++i)
      message[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(round)) & 0x7F);
    message.front() = 0xF0;
    message.back() = 0xF7;
    b.bench->SendMidi(M::kMidiIn, message, time + 5);
    b.bench->Run(96);
    time += 96;
    const auto events = b.Events();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].dumpBytes, 600);
    EXPECT_EQ(Bytes(events[0].dump.begin(), events[0].dump.begin() + 600), message);
  }
}

TEST(VstPluginModule, BoundControllersSetTheirParametersInsteadOfReachingThePlugin) {
  // Parameter 0 on controller 7, parameter 1 on RPN 0, parameter 2 on NRPN 0x0101.
  ModuleBench::Options options;
  options.fixedInputs = {{M::kMidiAutomation, "1"}};
  HostedBench b(0, options,
                {ControllerCode(kControllerBinding, 7), ControllerCode(kRpnBinding, 0),
                 ControllerCode(kNrpnBinding, 0x0101)});
  b.bench->Run(96);
  const auto send = [&b](std::int64_t time, std::uint8_t controller, std::uint8_t value) {
    b.bench->SendMidi(M::kMidiIn, {0xB0, controller, value}, time);
  };
  send(100, 7, 64);
  send(101, 39, 0);  // the fine partner of 7
  send(102, 101, 0);
  send(103, 100, 0);
  send(104, 6, 2);
  send(105, 38, 0);
  send(106, 8, 10);  // nobody's: reaches the plug-in
  b.bench->Run(96);
  EXPECT_EQ(b.Module().ParameterValue14(0), 8192);
  EXPECT_EQ(b.host.GetParameter(0), 8192.0f / 16256.0f);
  EXPECT_EQ(b.host.GetParameter(1), 256.0f / 16256.0f);
  EXPECT_EQ(b.host.GetParameter(2), 0.0f) << "the NRPN was never selected";
  const auto events = b.Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].midiData, (std::array<std::uint8_t, 4>{0xB0, 8, 10, 0}));
  // The gain moved at the block the controller arrived in: 8192 / 16256 x 2.
  b.bench->SetStreaming(M::kSignalIn, std::vector<float>(96, 0.5f), 192);
  b.bench->Run(96);
  EXPECT_FLOAT_EQ(b.bench->Output(M::kSignalOut).back(), 0.5f * 2.0f * 8192.0f / 16256.0f);
}

TEST(VstPluginModule, WithoutAutomationABoundControllerReachesThePlugin) {
  HostedBench b(0, {}, {ControllerCode(kControllerBinding, 7)});
  b.bench->Run(96);
  b.bench->SendMidi(M::kMidiIn, {0xB0, 7, 64}, 100);
  b.bench->Run(96);
  ASSERT_EQ(b.Events().size(), 1u);
  EXPECT_EQ(b.host.GetParameter(0), 0.5f);
}

// The parameter waiting to learn takes the next controller: its value at once, and the document
// hears (parameter, code); the map it learnt from teaches nothing more. Data entry after an RPN
// selection learns the RPN.
TEST(VstPluginModule, AWaitingParameterLearnsTheNextControllerOnce) {
  ModuleBench::Options options;
  options.fixedInputs = {{M::kMidiAutomation, "1"}};
  struct Case {
    const char* name;
    std::vector<std::array<std::uint8_t, 3>> messages;
    std::int32_t code;
    std::int32_t value14;
  };
  const Case cases[] = {
      {"controller", {{0xB0, 20, 64}}, ControllerCode(kControllerBinding, 20), 64 << 7},
      {"rpn",
       {{0xB0, 101, 0}, {0xB0, 100, 2}, {0xB0, 6, 3}},
       ControllerCode(kRpnBinding, 2),
       3 << 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostedBench b(0, options, {-1, kVstLearnCode});
    b.bench->Run(96);
    b.bench->GuiMessages();
    std::int64_t time = 100;
    for (const auto& m : c.messages) b.bench->SendMidi(M::kMidiIn, {m[0], m[1], m[2]}, time++);
    b.bench->SendMidi(M::kMidiIn, {0xB0, 21, 5}, time);  // after the lesson: reaches the plug-in
    b.bench->Run(96);
    EXPECT_EQ(b.Module().ParameterValue14(1), c.value14);
    EXPECT_EQ(b.host.GetParameter(1), static_cast<float>(c.value14) / 16256.0f);
    std::vector<std::int32_t> learnt;
    for (const GuiMessage& m : b.bench->GuiMessages()) {
      if (m.id != kMsgLearnt) continue;
      ASSERT_EQ(m.payload.size(), 8u);
      std::int32_t words[2];
      std::memcpy(words, m.payload.data(), 8);
      learnt.insert(learnt.end(), words, words + 2);
    }
    EXPECT_EQ(learnt, (std::vector<std::int32_t>{1, c.code}));
    const auto events = b.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].midiData, (std::array<std::uint8_t, 4>{0xB0, 21, 5, 0}));
  }
}

}  // namespace vst_plugin_module_test
}  // namespace
}  // namespace quillon::test
