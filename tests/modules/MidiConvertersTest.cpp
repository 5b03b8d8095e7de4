// "Trigger to MIDI" and "Controllers" on the module bench, made by their ids: voltages to MIDI
// bytes at the edge's sample, and MIDI to voltages with their glide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace midi_converters_test {

using Bytes = std::vector<std::uint8_t>;

// ---- Trigger to MIDI ----

constexpr std::int32_t kGate = 0, kPitch = 1, kVelocity = 2, kChannel = 3, kMidiOut = 4,
                       kFreqScale = 5;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The pitch (volts / 10) of a key at 1 V per octave, 5 V at key 69.
float PitchOfKey(int key) { return ((static_cast<float>(key) - 69.0f) / 12.0f + 5.0f) / 10.0f; }

// One row of the table: the inputs in volts, the two fixed inputs as stored text, and the exact
// note-on expected. The note-off is not listed because the loop derives it from the note-on.
struct EdgeCase {
  float pitchVolts, velocityVolts;
  const char* scale;
  const char* channel;
  Bytes on;
};

TEST(TriggerToMidi, GateEdgesSendNoteOnAndOffWithNoteAndVelocityFromTheInputs) {
  const std::vector<EdgeCase> cases = {
      {5.0f, 5.0f, "0", "0", {0x90, 69, 63}},    // 5 V x 127 = 63.5, truncated
      {4.958f, 5.0f, "0", "0", {0x90, 68, 63}},  // 68.996 truncated: the nearer key below
      {5.0f + 0.6f / 12,
       10.0f,
       "0",
       "0",
       {0x90, 70, 127}},                     // over half a semitone up: the key above
      {0.0f, 0.0f, "0", "0", {0x90, 9, 1}},  // velocity 0 still sends 1
      {-10.0f, -5.0f, "0", "0", {0x90, 0, 1}},
      {20.0f, 20.0f, "0", "0", {0x90, 127, 127}},
      {kNaN, kNaN, "0", "0", {0x90, 0, 1}},
      {1.0f, 5.0f, "1", "0", {0x90, 83, 63}},   // 12 log2(2.2727) + 69 = 83.2 at 1 V/kHz
      {0.44f, 5.0f, "1", "0", {0x90, 69, 63}},  // 440 Hz
      {0.0f, 5.0f, "1", "0", {0x90, 0, 63}},    // log of 0: not finite
      {5.0f, 5.0f, "0", "-1", {0x90, 69, 63}},  // "All" sends on the first channel
      {5.0f, 5.0f, "0", "15", {0x9F, 69, 63}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitchVolts << " V, " << c.velocityVolts << " V, scale "
                                    << c.scale << ", channel " << c.channel);
    ModuleBench bench(MakeModule(u"Trigger to MIDI"),
                      {.fixedInputs = {{kChannel, c.channel}, {kFreqScale, c.scale}}});
    // The pins carry volts / 10, so the table's volts are scaled here.
    bench.SetStatic(kPitch, c.pitchVolts / 10.0f);
    bench.SetStatic(kVelocity, c.velocityVolts / 10.0f);
    // The gate rises at sample 100 and falls at 250, and the two messages must carry exactly those
    // times.
    bench.SetStatic(kGate, 0.5f, 100);
    bench.SetStatic(kGate, 0.0f, 250);
    bench.Run(400);
    // Taking 0x10 from the status turns note-on 0x9n into note-off 0x8n on the same channel, as
    // 0x9F becomes 0x8F. The key is repeated from the note-on and the release velocity is 0x40.
    const Bytes off = {static_cast<std::uint8_t>(c.on[0] - 0x10), c.on[1], 0x40};
    EXPECT_EQ(bench.Midi(kMidiOut), (std::vector<SentMidi>{{100, c.on}, {250, off}}));
    // With all inputs static and the gate low again, the module must have gone to sleep.
    EXPECT_TRUE(bench.IsSleeping());
  }
}

// Pitch moves to another key at each sample, so the key in a message tells which sample the pitch
// was read at.
TEST(TriggerToMidi, AStreamingGateSendsEveryEdgeAtItsSampleWithThePitchThere) {
  ModuleBench bench(MakeModule(u"Trigger to MIDI"));
  // Pulses at 10..14 and 40..45 (inside the first block) and 90..99 (across the block end);
  // 0 V and -5 V are low.
  std::vector<float> gate(300, 0.0f), pitch(300);
  for (int i = 10; i < 15; ++i) gate[i] = 0.5f;
  // Low samples alternate between 0 V and -5 V, and moving between them must not count as an edge.
  for (int i = 15; i < 40; ++i) gate[i] = i % 2 ? 0.0f : -0.5f;
  // The smallest pulse, 1e-6, still counts as high: a gate is on as soon as it is above zero.
  for (int i = 40; i < 46; ++i) gate[i] = 1e-6f;
  for (int i = 90; i < 100; ++i) gate[i] = 0.3f;
  // Sample i carries key i % 128, so a gate rising at sample 40 must send key 40.
  for (int i = 0; i < 300; ++i) pitch[i] = PitchOfKey(i % 128);
  bench.SetStatic(kVelocity, 1.0f);
  bench.SetStreaming(kPitch, pitch);
  bench.SetStreaming(kGate, gate);
  bench.Run(96 * 4);
  // Each note-off repeats the key of its note-on, not the pitch at the falling edge: the gate
  // falls at sample 15, where the pitch is key 15, yet key 10 is released. Otherwise the started
  // note would hang.
  EXPECT_EQ(bench.Midi(kMidiOut), (std::vector<SentMidi>{{10, {0x90, 10, 127}},
                                                         {15, {0x80, 10, 0x40}},
                                                         {40, {0x90, 40, 127}},
                                                         {46, {0x80, 40, 0x40}},
                                                         {90, {0x90, 90, 127}},
                                                         {100, {0x80, 90, 0x40}}}));
}

// Pitch and velocity are never set here, so key 69 and velocity 63 come from the pins' defaults,
// the same result as 5 V on both.
TEST(TriggerToMidi, AGateAlreadyHighAtItsFirstChangeSendsTheNoteThen) {
  ModuleBench bench(MakeModule(u"Trigger to MIDI"));
  bench.SetStatic(kGate, 0.5f, 0);
  bench.SetStatic(kGate, 0.6f, 50);  // still high: nothing more
  bench.Run(200);
  EXPECT_EQ(bench.Midi(kMidiOut), (std::vector<SentMidi>{{0, {0x90, 69, 63}}}));
}

// ---- Controllers ----

constexpr std::int32_t kCtlIn = 0, kCtlChannel = 1, kType1 = 2, kType2 = 3, kAftertouch = 6,
                       kBender = 7, kController1 = 8, kController2 = 9;

// A "Controllers" module with the given pins fixed. Tests call Send and then read Settled or the
// whole output.
struct ControllersBench {
  explicit ControllersBench(std::map<std::int32_t, std::string> fixed = {}, float rate = 44100.0f)
      : bench(MakeModule(u"Controllers"), {.sampleRate = rate, .fixedInputs = std::move(fixed)}) {
    // One block runs first, so the sample just before the first message exists and can be read as
    // the resting value.
    bench.Run(96);
  }
  // Sends the messages at the next sample and runs long enough for every glide; returns that
  // sample.
  std::int64_t Send(std::initializer_list<Bytes> messages) {
    const std::int64_t at = bench.Clock();
    for (const Bytes& m : messages) bench.SendMidi(kCtlIn, m, at);
    // 1920 samples are more than twice the longest glide tested, 800 samples at 48 kHz.
    bench.Run(96 * 20);
    return at;
  }
  // The last sample produced so far. It is the settled value only because Send has run past the
  // end of the glide.
  float Settled(std::int32_t pin) const { return bench.Output(pin).back(); }
  ModuleBench bench;
};

TEST(Controllers, AControllerGlidesLinearlyToItsValueInASixtiethOfASecond) {
  // The ramp is rate / 60 in whole samples: 44100 / 60 = 735, 48000 / 60 = 800, and 22050 / 60 =
  // 367.5 is cut to 367.
  for (const auto& [rate, ramp] :
       {std::pair{44100.0f, 735}, std::pair{48000.0f, 800}, std::pair{22050.0f, 367}}) {
    SCOPED_TRACE(rate);
    ControllersBench c({}, rate);
    const std::int64_t at = c.Send({{0xB0, 1, 127}});
    const std::vector<float>& out = c.bench.Output(kController1);
    EXPECT_EQ(out[static_cast<std::size_t>(at - 1)], 0.0f);
    // The first step is taken on the message's own sample, so sample at + i holds (i + 1) / ramp.
    // At 44.1 kHz the middle check, i = 367, expects 368 / 735 = 0.5007.
    for (const std::int64_t i : {std::int64_t{0}, std::int64_t{ramp / 2}, std::int64_t{ramp - 2}})
      EXPECT_NEAR(out[static_cast<std::size_t>(at + i)],
                  static_cast<float>(i + 1) / static_cast<float>(ramp), 1e-4f)
          << i;
    EXPECT_NEAR(out[static_cast<std::size_t>(at + ramp - 1)], 1.0f, 1e-5f);
    // Exact equality: once the ramp is over the output must stand still, without drifting.
    EXPECT_EQ(out[static_cast<std::size_t>(at + ramp + 10)], c.Settled(kController1));
    EXPECT_NEAR(c.Settled(kController1), 1.0f, 1e-5f);
    EXPECT_TRUE(c.bench.IsSleeping());
  }
}

TEST(Controllers, HighAndLowBytesMakeAFourteenBitValue) {
  ControllersBench c;
  // Controller 33 is 1 + 32, the low byte of controller 1. The value is (high x 128 + low) /
  // 16256, here 64 x 128 + 64 = 8256. Since 16256 is 127 x 128, a high byte of 127 alone gives
  // exactly 1.0, and a low byte on top can pass it.
  c.Send({{0xB0, 1, 64}, {0xB0, 33, 64}});
  EXPECT_NEAR(c.Settled(kController1), 8256.0f / 16256.0f, 1e-5f);  // 5.079 V
  c.Send({{0xB0, 1, 64}});
  EXPECT_NEAR(c.Settled(kController1), 8256.0f / 16256.0f, 1e-5f) << "the low byte stays";
  c.Send({{0xB0, 1, 127}, {0xB0, 33, 127}});
  EXPECT_NEAR(c.Settled(kController1), 16383.0f / 16256.0f, 1e-5f) << "the largest value, 10.078 V";
  c.Send({{0xB0, 2, 127}});
  EXPECT_NEAR(c.Settled(kController2), 1.0f, 1e-5f) << "the second Type defaults to controller 2";
}

TEST(Controllers, LowBytesOnlyForControllersBelowThirtyTwo) {
  ControllersBench c({{kType1, "40"}, {kType2, "-1"}});
  // With no low byte the value is 100 x 128 = 12800, over the same 16256.
  c.Send({{0xB0, 40, 100}});
  EXPECT_NEAR(c.Settled(kController1), 12800.0f / 16256.0f, 1e-5f);
  c.Send({{0xB0, 72, 5}});  // 40 + 32 is not below 64: not the low byte
  EXPECT_NEAR(c.Settled(kController1), 12800.0f / 16256.0f, 1e-5f);
  c.Send({{0xB0, 31, 100}, {0xB0, 0, 100}});  // "<none>" follows nothing, not even -1 + 32
  EXPECT_EQ(c.Settled(kController2), 0.0f);
}

TEST(Controllers, TwoTypesOnOneControllerBothFollowIt) {
  ControllersBench c({{kType1, "7"}, {kType2, "7"}});
  // Status 0xB3 is channel 4, so this also shows that with its default channel the module listens
  // beyond the first one.
  c.Send({{0xB3, 7, 127}});
  EXPECT_NEAR(c.Settled(kController1), 1.0f, 1e-5f);
  EXPECT_NEAR(c.Settled(kController2), 1.0f, 1e-5f);
}

TEST(Controllers, PressureAndBendCoverTheirFullRange) {
  ControllersBench c;
  struct Case {
    Bytes message;
    std::int32_t pin;
    float value;
  };
  // The order matters because the cases share one bench: pressure must come back from 1 to 0 and
  // bend from -1 to 0. Bend is (low + high x 128 - 8192) / 8192, so 0x40 in the high byte is the
  // centre and the top, 16383, stops just short of 1.
  for (const Case& k : {Case{{0xD0, 127}, kAftertouch, 1.0f}, Case{{0xD0, 0}, kAftertouch, 0.0f},
                        Case{{0xE0, 0, 0}, kBender, -1.0f}, Case{{0xE0, 0, 0x40}, kBender, 0.0f},
                        Case{{0xE0, 0x7F, 0x7F}, kBender, 8191.0f / 8192.0f}}) {
    c.Send({k.message});
    EXPECT_NEAR(c.Settled(k.pin), k.value, 1e-6f) << int(k.message[0]) << " " << int(k.message[1]);
  }
}

TEST(Controllers, ChannelAndBadBytesChangeNothing) {
  ControllersBench c({{kCtlChannel, "4"}});  // MIDI channel 5
  // These are complete messages, but on channel 1.
  c.Send({{0xB0, 1, 127}, {0xD0, 127}, {0xE0, 0, 0}});
  EXPECT_EQ(c.Settled(kController1), 0.0f);
  EXPECT_EQ(c.Settled(kAftertouch), 0.0f);
  EXPECT_EQ(c.Settled(kBender), 0.0f);
  // Truncated, status-less and running-status bytes; a data byte with its top bit set.
  c.Send({{0xB4}, {0xB4, 1}, {0x01, 0x7F}, {0xE4, 0x7F}, {}, {0xB4, 1, 0xFF}});
  // Only the last message of the list acts: 0xFF & 0x7F = 127, full scale.
  EXPECT_NEAR(c.Settled(kController1), 1.0f, 1e-5f) << "the value byte is taken as 7 bits";
  EXPECT_EQ(c.Settled(kBender), 0.0f);
  // A system exclusive message and a clock byte must leave the value where it was.
  c.Send({{0xF0, 0x7E, 1, 2, 3, 4, 5, 0xF7}, {0xF8}});
  EXPECT_NEAR(c.Settled(kController1), 1.0f, 1e-5f);
}

}  // namespace midi_converters_test
}  // namespace
}  // namespace quillon::test
