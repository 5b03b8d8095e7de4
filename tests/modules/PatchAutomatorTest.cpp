// "QN Patch Automator" on the module bench, with a patch manager that records what it is sent:
// MIDI to automation codes, host time, and the queue service period.
#include <gtest/gtest.h>

#include "engine/module/IDspPatchManager.h"
#include "modules/control/ug_patch_automator.h"
#include "registry/ModuleFactory.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace patch_automator_test {

using A = ug_patch_automator;
constexpr std::int32_t kMidiIn = 1;

// The defaulted equality compares floats exactly, so expected values must be computed with the
// same single-precision constants as the module uses. A rounded decimal could differ in its last
// bit.
struct Sent {
  std::int64_t time;
  std::int32_t code;
  float value;
  bool operator==(const Sent&) const = default;
};

// Stands in for the patch manager and keeps what the automator reports. Controller values and raw
// values go into one list, so a test can check their order relative to each other; program changes
// are kept apart.
class RecordingPatches : public IDspPatchManager {
 public:
  void BuildHostParameterIndex() override {}
  void OnQueMessage(std::int32_t, my_input_stream&) override {}
  bool ConnectHostControl(std::int32_t, UPlug*) override { return false; }
  std::int32_t GetMidiChannel() override { return -1; }
  void SendVoiceParameters(std::int64_t, std::int32_t, bool) override {}
  void OnMidiController(std::int64_t time, std::int32_t code, float value) override {
    sent.push_back({time, code, value});
  }
  // Reads the raw value as a float, so `bytes` must hold at least four bytes. Copying them avoids
  // any demand on the pointer's alignment.
  void OnControllerRawValue(std::int64_t time, std::int32_t code, const void* bytes,
                            std::int32_t) override {
    float value;
    std::memcpy(&value, bytes, sizeof value);
    sent.push_back({time, code, value});
  }
  void SetProgram(std::int32_t program) override { programs.push_back(program); }
  std::vector<Sent> sent;
  std::vector<std::int32_t> programs;
};

class RecordingAutomator : public ug_patch_automator {
 public:
  // The module info has to be set before the plugs are created, as they are built from it. The
  // patch manager is held by reference and must outlive this object.
  explicit RecordingAutomator(RecordingPatches& patches) : patches_(patches) {
    SetModuleInfo(ModuleFactory::Instance().FindInfo(u"QN Patch Automator"));
    CreatePlugsFromModuleInfo();
  }

 protected:
  // Sends the automator's output to the recorder instead of a real patch manager.
  IDspPatchManager* Patches() override { return &patches_; }

 private:
  RecordingPatches& patches_;
};

struct AutomatorBench {
  explicit AutomatorBench(float rate = 44100.0f)
      : bench(std::make_unique<RecordingAutomator>(patches), Options(rate)) {}
  // Static because the constructor calls it while the members are still being initialised.
  static ModuleBench::Options Options(float rate) {
    ModuleBench::Options o;
    o.sampleRate = rate;
    return o;
  }
  A& Automator() { return static_cast<A&>(bench.Module()); }
  // Plays the messages in one 96-sample run and returns what they caused, without anything
  // recorded earlier. All are stamped with the same time, one sample ahead of the clock, so the
  // order in the list is what counts.
  std::vector<Sent> Play(std::vector<std::vector<std::uint8_t>> messages) {
    patches.sent.clear();
    for (auto& m : messages) bench.SendMidi(kMidiIn, std::move(m), bench.Clock() + 1);
    bench.Run(96);
    // Times are cleared so that expected entries can be written with time 0; tests that care about
    // timing read `patches.sent` directly.
    for (Sent& s : patches.sent) s.time = 0;
    return patches.sent;
  }
  // Must be declared before `bench`: members are initialised in declaration order, and the
  // automator inside the bench takes a reference to it. On destruction the bench goes first.
  RecordingPatches patches;
  ModuleBench bench;
};

// Ten milliseconds at 44100 Hz is 441 samples, or 4.59 blocks of 96, which gives 4 blocks = 384.
// With blocks of 63 it is exactly 7. When a block is longer than ten milliseconds, as with 1024 at
// 44100 Hz or 96 at 8000 Hz, the period is one block.
TEST(PatchAutomator, TimerPeriodIsAWholeNumberOfBlocksNearTenMilliseconds) {
  struct Case {
    float rate;
    std::int32_t block;
    std::int32_t period;
  } cases[] = {{44100, 96, 384}, {48000, 96, 480},    {44100, 63, 441},
               {96000, 96, 960}, {44100, 1024, 1024}, {8000, 96, 96}};
  for (const Case& c : cases)
    EXPECT_EQ(A::TimerPeriod(c.rate, c.block), c.period) << c.rate << "/" << c.block;
}

TEST(PatchAutomator, TheOutermostAutomatorServicesTheQueueEveryPeriod) {
  AutomatorBench b;
  b.bench.Run(96);
  EXPECT_EQ(b.Automator().Period(), 384);
  b.bench.Shell().PostToDsp(12345, 1, {});  // a handle nobody has: counted when the queue is read
  // Stops at sample 384, just before the block that begins there, so the message must still be
  // waiting.
  b.bench.Run(384 - 96);
  EXPECT_EQ(b.bench.Shell().UnclaimedMessages(), 0);
  b.bench.Run(96);  // the block holding sample 384
  EXPECT_EQ(b.bench.Shell().UnclaimedMessages(), 1);
  // Posted at sample 480, after that service, so it has to wait for the block that starts at 768.
  b.bench.Shell().PostToDsp(12345, 1, {});
  b.bench.Run(288);
  EXPECT_EQ(b.bench.Shell().UnclaimedMessages(), 1);
  b.bench.Run(96);  // 768
  EXPECT_EQ(b.bench.Shell().UnclaimedMessages(), 2);
}

TEST(PatchAutomator, MidiBecomesAutomationCodesInOrder) {
  // Note 60 is 60 / 12 - 0.75 = 4.25 V, stored as 0.425. The order of operations matters, since
  // the comparison is exact.
  const float pitch60 = ((60.0f * 0.083333336f) - 0.75f) * 0.1f;
  // The factors scale full range to 1: 0.007874016 is 1/127 for seven-bit values, 6.1038882e-05 is
  // 1/16383 for 14-bit ones, and 0.0039215689 is 1/255, which turns the SysEx byte 0x33 = 51 into
  // 0.2. A note on reports its gate first, while a note off reports its velocity before the gate.
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> midi;
    std::vector<Sent> expected;
  } cases[] = {
      {"note on",
       {{0x90, 60, 127}},
       {{0, A::kVoiceGate + 60, 1.0f},
        {0, A::kVoicePitch + 60, pitch60},
        {0, A::kVoiceVelocityOn + 60, 1.0f}}},
      {"note off",
       {{0x80, 60, 64}},
       {{0, A::kVoiceVelocityOff + 60, 64 * 0.007874016f}, {0, A::kVoiceGate + 60, 0.0f}}},
      {"velocity 0",
       {{0x90, 61, 0}},
       {{0, A::kVoiceVelocityOff + 61, 0.0f}, {0, A::kVoiceGate + 61, 0.0f}}},
      {"CC 7", {{0xB0, 7, 127}}, {{0, A::kController + 7, 1.0f}}},
      {"CC 121 is a controller", {{0xB0, 121, 0}}, {{0, A::kController + 121, 0.0f}}},
      {"CC 6 with nothing selected",
       {{0xB0, 6, 64}},
       {{0, A::kController + 6, (64 << 7) * 6.1038882e-05f}}},
      {"RPN 0 then 6 and 38",
       {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xB0, 38, 64}},
       {{0, A::kRpn, (12 << 7) * 6.1038882e-05f}, {0, A::kRpn, ((12 << 7) | 64) * 6.1038882e-05f}}},
      {"bend", {{0xE0, 0x00, 0x40}}, {{0, A::kBender, 8192 * 6.1038882e-05f}}},
      {"channel pressure", {{0xD0, 127}}, {{0, A::kChannelPressure, 1.0f}}},
      {"SysEx 0x41",
       {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x33, 0x0C, 0xF7}},
       {{0, A::kSysex, 0x33 * 0.0039215689f}}},
      {"too short", {{0x90, 60}}, {}},
      {"clock", {{0xF8}}, {}},
  };
  for (const Case& c : cases) {
    // A new bench for each case keeps a selected RPN from changing what controller 6 means in a
    // later one.
    AutomatorBench b;
    b.bench.Run(96);
    EXPECT_EQ(b.Play(c.midi), c.expected) << c.name;
  }
}

TEST(PatchAutomator, Cc38BeforeCc6KeepsTheOldHighBitsAndAllNotesOffReleasesEveryKey) {
  AutomatorBench b;
  b.bench.Run(96);
  // Selects NRPN 1 * 128 + 2 = 130 and sets the high bits of its value to 3.
  b.Play({{0xB0, 99, 1}, {0xB0, 98, 2}, {0xB0, 6, 3}});
  const auto low = b.Play({{0xB0, 38, 5}});
  ASSERT_EQ(low.size(), 1u);
  EXPECT_EQ(low[0].code, A::kNrpn + 130);
  // The high bits stay at 3, so the value is 3 * 128 + 5 = 389 out of 16383.
  EXPECT_FLOAT_EQ(low[0].value, ((3 << 7) | 5) * 6.1038882e-05f);
  const auto off = b.Play({{0xB0, 123, 0}});
  // One entry besides the releases, then a release velocity and a gate for each of the 128 keys.
  // The velocity is 64/127 = 0.503937.
  ASSERT_EQ(off.size(), 1u + 2u * 128u);
  EXPECT_EQ(off[1], (Sent{0, A::kVoiceVelocityOff + 0, 0.503937f}));
  EXPECT_EQ(off.back(), (Sent{0, A::kVoiceGate + 127, 0.0f}));
  b.Play({{0xC0, 5}});
  EXPECT_EQ(b.patches.programs, std::vector<std::int32_t>{5});
}

TEST(PatchAutomator, HostTimeSendsTempoThenTransportThenPositionAndEachBeatAtItsSample) {
  AutomatorBench b;
  b.bench.Run(96);
  HostTimeInfo info{};
  info.tempo = 120.0;
  info.flags = kTimeTransportPlaying;
  info.ppqPos = 0.0;
  b.patches.sent.clear();
  // Called at sample 96 with position 0, so tempo and transport are sent but no song position.
  b.Automator().OnHostTimeInfo(info);
  ASSERT_EQ(b.patches.sent.size(), 2u);
  EXPECT_EQ(b.patches.sent[0].code, A::kTempo);
  EXPECT_EQ(b.patches.sent[0].value, 120.0f);
  EXPECT_EQ(b.patches.sent[1], (Sent{96, A::kTransportPlaying, 1.0f}));
  b.patches.sent.clear();
  // The extra 96 samples leave room for the second beat, due at 96 + 44100, even if rounding makes
  // it a sample late.
  b.bench.Run(44100 + 96);  // a second at 120 bpm: beats 22050 samples apart
  ASSERT_EQ(b.patches.sent.size(), 2u);
  EXPECT_EQ(b.patches.sent[0], (Sent{96 + 22050, A::kSongPosition, 1.0f}));
  EXPECT_EQ(b.patches.sent[1].value, 2.0f);
  EXPECT_NEAR(static_cast<double>(b.patches.sent[1].time), 96.0 + 44100.0, 1.0)
      << "the sum of per-sample beats rounds";
  b.patches.sent.clear();
  info.tempo = 90.0;
  // 44196 samples have passed since the first call, about 2.0044 beats. Giving that same position
  // keeps the call from looking like a jump.
  info.ppqPos = (44100.0 + 96.0) / 22050.0;  // where the automator counted itself
  b.Automator().OnHostTimeInfo(info);
  ASSERT_EQ(b.patches.sent.size(), 1u) << "a tempo change alone sends only the tempo";
  EXPECT_EQ(b.patches.sent[0].value, 90.0f);
  b.patches.sent.clear();
  info.flags = 0;
  // Well away from the automator's own count of about 2.0044, so the position is reported along
  // with the stop.
  info.ppqPos = 2.37;
  b.Automator().OnHostTimeInfo(info);
  ASSERT_EQ(b.patches.sent.size(), 3u);
  EXPECT_EQ(b.patches.sent[0].code, A::kTransportPlaying);
  EXPECT_EQ(b.patches.sent[1], (Sent{b.bench.Clock(), A::kSongPosition, 2.37f}))
      << "stopped between beats";
  EXPECT_EQ(b.patches.sent[2].code, A::kSongPosition);
}

}  // namespace patch_automator_test
}  // namespace
}  // namespace quillon::test
