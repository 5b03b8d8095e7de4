// The dispatcher, parameter and process entries of a plug-in built on our AudioEffectX, driven
// through the binary interface by the in-process host.

#include "platform/vst2/AEffect.h"
#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/Opcodes.h"
#include "platform/vst2/Records.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/testplugins/TestVst2Plugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace quillon::test {
namespace {

using namespace quillon::vst2;
using testplugin::Stat;

// Each test gets a new fixture and with it a newly loaded plug-in, so gains, programs and counters
// changed in one test don't reach the next. Default values such as a gain parameter of 0.5 can
// therefore be relied on.
class Vst2PluginTest : public ::testing::Test {
 protected:
  // A failed load ends SetUp before start(), and gtest then skips the test body, so no test drives
  // a host without a plug-in.
  void SetUp() override {
    ASSERT_TRUE(host.load(QUILLON_TEST_VST2_PLUGIN)) << host.error();
    host.start();
  }
  // The plug-in reports its counters and settings through the vendor opcode: the index selects the
  // statistics, the value picks one, and the answer is the call's return value. Since that is an
  // integer, fractions need scaling, as the tempo in thousandths shows.
  std::intptr_t stat(Stat which) {
    return host.dispatch(effVendorSpecific, testplugin::kStatsIndex, which);
  }

  InProcessHost host;
};

TEST_F(Vst2PluginTest, TextsReachTheHostCutToTheirBuffers) {
  struct Case {
    std::int32_t opcode;
    std::int32_t index;
    std::string expected;
    // Bytes the plug-in may write, terminator included: a limit of 32 leaves 31 for text, one of
    // 24 leaves 23.
    std::size_t buffer;
  };
  const Case cases[] = {
      {effGetEffectName, 0, "Quillon Test Plug-in With A Lon", 32},
      {effGetVendorString, 0, "Quillon Tests", 32},
      {effGetProductString, 0, "Test Gain", 32},
      {effGetParamName, 1, "Parameter Name Longer Than Thir", 32},
      // A two-byte character at bytes 30 and 31 does not fit whole and is left out.
      {effGetParamDisplay, 1, "abcdefghijklmnopqrstuvwxyz0123", 32},
      {effGetParamDisplay, 0, "1.00", 32},
      {effGetParamLabel, 0, "x", 32},
      {effGetProgramName, 0, "Init", 24},
      {effGetProgramNameIndexed, 1, "A Program Name Over Twe", 24},
  };
  for (const Case& c : cases) {
    const HostText text = host.text(c.opcode, c.index);
    EXPECT_EQ(text.text, c.expected) << "opcode " << c.opcode;
    // A correct text alone would not show a write past the terminator, so the touched bytes are
    // checked as well.
    EXPECT_LE(text.bytesTouched, c.buffer) << "opcode " << c.opcode;
  }
}

// 1 is yes, -1 is no and 0 is don't know, so a refusal and an unrecognised text stay distinct.
TEST_F(Vst2PluginTest, CanDoAnswersYesNoAndDontKnow) {
  EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 1);
  EXPECT_EQ(host.canDo("sendVstMidiEvent"), 1);
  EXPECT_EQ(host.canDo("receiveVstTimeInfo"), -1);
  EXPECT_EQ(host.canDo("offline"), 0);
  EXPECT_EQ(host.canDo(""), 0);
  EXPECT_EQ(host.dispatch(effCanDo), 0);  // no text at all
}

TEST_F(Vst2PluginTest, UnknownOpcodesAnswerZero) {
  // A real buffer is passed so that a zero answer can't come merely from a missing pointer.
  char buffer[256] = {};
  // Opcodes are signed: a range check on the upper end alone would let -1 and the minimum through.
  for (std::int32_t opcode :
       {static_cast<std::int32_t>(effGetVu), static_cast<std::int32_t>(effIdentify),
        static_cast<std::int32_t>(effGetErrorText), static_cast<std::int32_t>(effGetTailSize),
        static_cast<std::int32_t>(effVendorSpecific), kNumEffectOpcodes, 1000, -1,
        std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(host.dispatch(opcode, 0, 0, buffer), 0) << "opcode " << opcode;
  }
}

TEST_F(Vst2PluginTest, ExceptionsInsideThePluginStopAtTheEdge) {
  // Bad indexes make the plug-in throw (std::vector::at); a thrown canDo likewise.
  EXPECT_EQ(host.getParameter(7), 0.0f);
  // There is no result to compare; the check is that the call returns instead of letting the
  // exception out.
  host.setParameter(7, 1.0f);
  EXPECT_EQ(host.text(effGetParamName, 7).text, "");
  // The temporary array lives until the end of the full expression, so the pointer is valid
  // throughout the call.
  EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, 5, 0, std::array<char, 64>{}.data()), 0);
  EXPECT_EQ(host.canDo("throw"), 0);

  // A throwing block leaves silence in every output.
  host.setParameter(testplugin::kThrow, 1.0f);
  // Inputs of 0.5 and outputs of 0.7 make both failures visible: input passed through, and output
  // left as it was. Only zeros actually written by the call can pass.
  AudioBlock block = host.makeBlock(16);
  for (auto& channel : block.inputs) std::fill(channel.begin(), channel.end(), 0.5f);
  for (auto& channel : block.outputs) std::fill(channel.begin(), channel.end(), 0.7f);
  host.run(block);
  for (const auto& channel : block.outputs) EXPECT_THAT(channel, ::testing::Each(0.0f));

  // The plug-in is still usable afterwards.
  host.setParameter(testplugin::kThrow, 0.0f);
  // 0.5 is the default gain parameter, so neither the bad index nor the failed block disturbed it.
  EXPECT_EQ(host.getParameter(testplugin::kGain), 0.5f);
}

// This instance is loaded but never started, unlike the fixture's own, which stays alive beside
// it.
TEST_F(Vst2PluginTest, CallsBeforeOpenAreAnswered) {
  InProcessHost fresh;
  ASSERT_TRUE(fresh.load(QUILLON_TEST_VST2_PLUGIN)) << fresh.error();
  EXPECT_EQ(fresh.dispatch(effGetPlugCategory), kPlugCategEffect);
  EXPECT_EQ(fresh.dispatch(effGetVstVersion), 2300);
  EXPECT_EQ(fresh.dispatch(effIdentify), 0);
  fresh.setSampleRate(48000.0);
  fresh.setBlockSize(256);
  // stat() would ask the fixture's plug-in, so the fresh one is queried directly. The answers show
  // that a rate and block size set this early are kept.
  EXPECT_EQ(fresh.dispatch(effVendorSpecific, testplugin::kStatsIndex, testplugin::kSampleRate),
            48000);
  EXPECT_EQ(fresh.dispatch(effVendorSpecific, testplugin::kStatsIndex, testplugin::kBlockSize),
            256);
}

TEST_F(Vst2PluginTest, ImpossibleHostValuesAreIgnored) {
  // Known good values go in first, so an ignored value can be told from a stored one.
  host.setSampleRate(48000.0);
  host.setBlockSize(256);
  // NaN compares false with everything, so a test for rate <= 0 would not catch it, nor would it
  // catch infinity.
  for (float rate : {0.0f, -44100.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
  }
  // 2^40 has only zeros in its low 32 bits: the range must be checked before the value is
  // narrowed, or the size would arrive as 0.
  for (std::intptr_t size : {std::intptr_t{0}, std::intptr_t{-64}, std::intptr_t{1} << 40}) {
    host.dispatch(effSetBlockSize, 0, size);
  }
  EXPECT_EQ(stat(testplugin::kSampleRate), 48000);
  EXPECT_EQ(stat(testplugin::kBlockSize), 256);

  // Program 2^32 + 1 must not arrive as program 1.
  host.dispatch(effSetProgram, 0, (std::intptr_t{1} << 32) + 1);
  EXPECT_EQ(host.dispatch(effGetProgram), 0);

  std::uint8_t bytes[16] = {};
  // One thing is wrong per call: a negative size with real data, a plausible size with no data,
  // then a request with nowhere to put the chunk's address.
  EXPECT_EQ(host.dispatch(effSetChunk, 0, -1, bytes), 0);
  EXPECT_EQ(host.dispatch(effSetChunk, 0, 16, nullptr), 0);
  EXPECT_EQ(host.dispatch(effGetChunk, 0, 0, nullptr), 0);
}

TEST_F(Vst2PluginTest, ParametersRoundTripAndShowTheirValue) {
  host.setParameter(testplugin::kGain, 0.25f);
  EXPECT_EQ(host.getParameter(testplugin::kGain), 0.25f);
  EXPECT_EQ(host.parameterDisplay(testplugin::kGain), "0.50");  // gain = 2 x value
  EXPECT_EQ(host.parameterName(testplugin::kGain), "Gain");
  EXPECT_EQ(host.dispatch(effCanBeAutomated, testplugin::kGain), 1);
  // The plug-in has three parameters, 0 to 2, so 3 is the first index past them.
  EXPECT_EQ(host.dispatch(effCanBeAutomated, 3), 0);
  EXPECT_EQ(host.dispatch(effCanBeAutomated, -1), 0);
}

TEST_F(Vst2PluginTest, ProgramChangeSelectsRenamesAndTellsTheHost) {
  EXPECT_EQ(host.dispatch(effGetProgram), 0);
  host.dispatch(effSetProgram, 0, 1);
  EXPECT_EQ(host.dispatch(effGetProgram), 1);
  EXPECT_EQ(host.programName(), "A Program Name Over Twe");
  // Comparing the whole list also proves that the change reported exactly one automation, the gain
  // of the newly selected program.
  EXPECT_EQ(host.automations(), (std::vector<Automation>{{testplugin::kGain, 0.25f}}));
  EXPECT_EQ(host.calls(audioMasterUpdateDisplay), 1);
  EXPECT_EQ(host.getParameter(testplugin::kGain), 0.25f);

  // The cast only satisfies the dispatcher's mutable pointer; the text is a literal, so the callee
  // must not write to it.
  host.dispatch(effSetProgramName, 0, 0, const_cast<char*>("Renamed"));
  EXPECT_EQ(host.programName(), "Renamed");
  host.dispatch(effSetProgram, 0, 2);  // one past the last program
  EXPECT_EQ(host.dispatch(effGetProgram), 1);
}

TEST_F(Vst2PluginTest, ChunksCarryTheStateBetweenInstances) {
  host.setParameter(testplugin::kGain, 0.25f);
  host.setParameter(testplugin::kLongName, 0.5f);
  // Magic, then 0.25f, 0.5f and 0.0f as little-endian IEEE floats.
  const std::vector<std::uint8_t> bank = {'1', 'B', 'T', 'Q',  0, 0, 0x80, 0x3E,
                                          0,   0,   0,   0x3F, 0, 0, 0,    0};
  // 0.25f is 0x3E800000, stored as 00 00 80 3E. Four bytes of magic and three floats of four make
  // 16.
  EXPECT_EQ(host.getChunk(ChunkKind::bank), bank);
  const std::vector<std::uint8_t> program = host.getChunk(ChunkKind::program);
  ASSERT_EQ(program.size(), 16u);
  EXPECT_EQ(std::string(program.begin(), program.begin() + 4), "1PTQ");

  InProcessHost other;
  ASSERT_TRUE(other.load(QUILLON_TEST_VST2_PLUGIN)) << other.error();
  EXPECT_EQ(other.setChunk(std::span(bank).first(15), ChunkKind::bank), 0);  // truncated
  EXPECT_EQ(other.setChunk(bank, ChunkKind::program), 0);                    // wrong kind
  // Still the default, so neither refused chunk was applied in part.
  EXPECT_EQ(other.getParameter(testplugin::kGain), 0.5f);
  EXPECT_EQ(other.setChunk(bank, ChunkKind::bank), 1);
  EXPECT_EQ(other.getParameter(testplugin::kGain), 0.25f);
  EXPECT_EQ(other.getParameter(testplugin::kLongName), 0.5f);
}

TEST_F(Vst2PluginTest, ProcessReplacingReplacesAndProcessAdds) {
  host.setParameter(testplugin::kGain, 0.25f);  // gain 0.5
  AudioBlock block = host.makeBlock(8);
  for (std::size_t i = 0; i < 8; ++i) {
    // A ramp with opposite signs per channel exposes swapped channels and shifted samples.
    block.inputs[0][i] = static_cast<float>(i);
    block.inputs[1][i] = -static_cast<float>(i);
  }
  for (auto& channel : block.outputs) std::fill(channel.begin(), channel.end(), 9.0f);
  host.run(block);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(block.outputs[0][i], 0.5f * static_cast<float>(i));
    EXPECT_EQ(block.outputs[1][i], -0.5f * static_cast<float>(i));
  }

  for (auto& channel : block.outputs) std::fill(channel.begin(), channel.end(), 1.0f);
  host.run(block, {}, ProcessCall::accumulating);
  // Sample 3 becomes 1 + 0.5 x 3 = 2.5; replacing would have given 1.5.
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(block.outputs[0][i], 1.0f + 0.5f * static_cast<float>(i));
}

TEST_F(Vst2PluginTest, MidiReachesThePluginAtItsDeltaFramesAndComesBack) {
  // Frame 63 is the last of the 64-frame block. The second event is a system exclusive message,
  // counted apart from the four short ones.
  const std::vector<MidiEvent> events = {
      {0, {0x90, 60, 127}},  {5, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {17, {0x91, 64, 64}},  {40, {0x80, 60, 0}},
      {63, {0x90, 72, 127}},
  };
  AudioBlock block = host.makeBlock(64);
  host.run(block, events);

  // A note-on gives one sample of velocity / 127 at its own frame, on either MIDI channel; the
  // note-off at 40 and the system exclusive at 5 give none.
  std::vector<float> expected(64, 0.0f);
  expected[0] = 1.0f;
  expected[17] = 64.0f / 127.0f;
  expected[63] = 1.0f;
  EXPECT_EQ(block.outputs[0], expected);
  EXPECT_THAT(block.outputs[1], ::testing::Each(0.0f));
  EXPECT_EQ(stat(testplugin::kMidiEventsReceived), 4);
  EXPECT_EQ(stat(testplugin::kSysexEventsReceived), 1);
  EXPECT_EQ(host.midiFromPlugin(), events);

  // The next block has no events of its own: nothing sounds, nothing comes back.
  host.clearRecords();
  // The block still holds the earlier pulses, so silence here also means the output was rewritten.
  host.run(block);
  EXPECT_THAT(block.outputs[0], ::testing::Each(0.0f));
  EXPECT_TRUE(host.midiFromPlugin().empty());
}

TEST_F(Vst2PluginTest, TimeInfoIsWhatTheHostWasGiven) {
  VstTimeInfo info{};
  info.sampleRate = 44100.0;
  info.tempo = 120.0;
  info.flags = kVstTempoValid | kVstTransportPlaying;
  host.setTimeInfo(info);
  AudioBlock block = host.makeBlock(32);
  host.run(block);
  EXPECT_EQ(stat(testplugin::kTempoMilli), 120000);
  // The plug-in asks for the tempo alone, although the host's record also has the playing flag
  // set.
  EXPECT_EQ(host.lastTimeInfoFilter(), kVstTempoValid);

  host.setTimeInfo(std::nullopt);
  host.run(block);
  EXPECT_EQ(stat(testplugin::kTempoMilli), -1);
}

TEST_F(Vst2PluginTest, LifeCycleCallsReachPluginAndHost) {
  // These counts come from the start() in SetUp; nothing in this test has caused them.
  EXPECT_EQ(host.calls(audioMasterNeedIdle), 1);  // asked in open
  EXPECT_EQ(host.calls(audioMasterWantMidi), 1);  // asked in resume
  EXPECT_EQ(stat(testplugin::kResumes), 1);
  EXPECT_EQ(host.dispatch(effIdle), 1);
  EXPECT_EQ(stat(testplugin::kIdleCalls), 1);
  host.suspend();
  EXPECT_EQ(stat(testplugin::kSuspends), 1);
}

TEST_F(Vst2PluginTest, EditorAnswersItsRectangleAndOpensInTheHostWindow) {
  const std::optional<ERect> rect = host.editorRect();
  ASSERT_TRUE(rect.has_value());
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 300);
  EXPECT_EQ(rect->right, 400);
  // The pointer argument carries a window handle as a plain number, so it must never be
  // dereferenced.
  EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x2a00001)), 1);
  EXPECT_EQ(host.dispatch(effEditIdle), 0);
  EXPECT_EQ(host.dispatch(effEditClose), 0);
  EXPECT_EQ(host.dispatch(effEditGetRect), 0);  // nowhere to put the answer
}

TEST_F(Vst2PluginTest, SpeakerArrangementsAreMatchedAndHandedBack) {
  VstSpeakerArrangement* input = nullptr;
  VstSpeakerArrangement* output = nullptr;
  ASSERT_TRUE(AudioEffectX::allocateArrangement(&input, 2));
  ASSERT_TRUE(AudioEffectX::allocateArrangement(&output, 1));
  input->type = kSpeakerArrStereo;
  std::strcpy(speakerAt(*input, 1).name, "Right");

  // Two inputs with one output is refused; the same input with two outputs is accepted below.
  EXPECT_EQ(
      host.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(input), output),
      0);
  ASSERT_TRUE(AudioEffectX::allocateArrangement(&output, 2));
  EXPECT_EQ(
      host.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(input), output),
      1);
  EXPECT_EQ(host.dispatch(effSetSpeakerArrangement, 0, 0, output), 0);

  VstSpeakerArrangement* pluginInput = nullptr;
  VstSpeakerArrangement* pluginOutput = nullptr;
  // Both arguments are addresses of pointers, which the plug-in fills with its own arrangements.
  EXPECT_EQ(host.dispatch(effGetSpeakerArrangement, 0,
                          reinterpret_cast<std::intptr_t>(&pluginInput), &pluginOutput),
            1);
  ASSERT_NE(pluginInput, nullptr);
  ASSERT_NE(pluginOutput, nullptr);
  EXPECT_NE(pluginInput, input);  // a copy of the plug-in's own
  EXPECT_EQ(pluginInput->type, kSpeakerArrStereo);
  EXPECT_EQ(pluginInput->numChannels, 2);
  EXPECT_STREQ(speakerAt(*pluginInput, 1).name, "Right");
  EXPECT_EQ(pluginOutput->numChannels, 2);

  // Only the two arrangements allocated here are freed; those handed back still belong to the
  // plug-in.
  AudioEffectX::deallocateArrangement(&input);
  AudioEffectX::deallocateArrangement(&output);
}

}  // namespace
}  // namespace quillon::test
