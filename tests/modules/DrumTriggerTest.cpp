// "Drum Trigger" in a structure: each connected drum becomes a voice, notes become trigger and
// velocity voltages at exact samples, and bad MIDI never leaves a trigger high.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/module/DspFactory.h"
#include "modules/control/ug_drum_trigger.h"
#include "modules/control/ug_inverter.h"
#include "modules/signal/ug_switch.h"
#include "registry/Module_Info.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
// These are plug numbers of the drum trigger, used both for wiring and as the target of queued
// events. MIDI arrives on plug 0.
constexpr std::int32_t kOpenDecay = 2, kPedalDecay = 3, kCloseDecay = 4, kKickTrig = 5,
                       kKickVel = 6, kSnareTrig = 7, kHiHatTrig = 9, kHiHatDecay = 11,
                       kUser1Trig = 28, kUser1Note = 32, kUser3Trig = 36;
// The hold is counted from the note-on, not from the rise three samples later, so a short note at
// t is high from t + 3 to t + 881 and low at t + 882.
constexpr std::int32_t kHold = 882;  // 20 ms at 44100 Hz

// Records its two inputs by sample time (NaN where it did not run).
class DrumProbe : public TestSink {
 public:
  ug_base* Create() override { return new DrumProbe; }

 protected:
  // Clock() is the time of the first sample of this call and `offset` its place in the plug's
  // buffer, so a sample is read at offset + i but stored at Clock() + i.
  void Work(std::int32_t offset, std::int32_t count) override {
    const auto end = static_cast<std::size_t>(Clock() + count);
    for (std::int32_t pin = 0; pin < 2; ++pin) {
      // The gap is filled with NaN because NaN equals nothing: a check that lands on a sample the
      // probe never ran for fails instead of passing as a silent 0.
      if (heard[pin].size() < end) heard[pin].resize(end, std::numeric_limits<float>::quiet_NaN());
      const float* s = Plug(pin)->GetSamplePtr();
      for (std::int32_t i = 0; i < count; ++i)
        heard[pin][static_cast<std::size_t>(Clock()) + static_cast<std::size_t>(i)] =
            s ? s[offset + i] : 0.0f;
    }
  }
};

// A structure holding one drum trigger. `f` must stay declared before `drums`, because the
// initialiser of `drums` calls Make(f) and needs a constructed fixture. Tests wire their probes
// and sources first, then call Start, then Play.
struct DrumRig {
  // The types, then the drum trigger (made before the rig's body runs).
  static ug_drum_trigger& Make(ContainerFixture& f) {
    // Registration has to come before f.Make below, which asks for the module by this name.
    f.registry.RegisterModule(std::make_unique<Module_Info>(
        u"Drum Trigger", 414, 32829, nullptr, &CreateDsp<ug_drum_trigger>,
        ModuleFlag::voiceAllocator | ModuleFlag::ownDspContainer | ModuleFlag::onStructure));
    f.registry.RegisterModule(std::make_unique<Module_Info>(
        u"Drum Probe", 0, 0, nullptr, &CreateDsp<DrumProbe>, ModuleFlag::onStructure));
    return f.Make<ug_drum_trigger>(u"Drum Trigger");
  }
  // A probe hearing `first` and `second` of the drum trigger.
  DrumProbe& Probe(std::int32_t first, std::int32_t second = -1) {
    // With `second` left at -1 the probe's pin 1 stays unwired, and only heard[0] is of interest.
    auto& probe = f.Make<DrumProbe>(u"Drum Probe");
    f.Wire(drums, first, probe, 0);
    if (second >= 0) f.Wire(drums, second, probe, 1);
    return probe;
  }
  // Two blocks run before any note, so the times that Play returns lie after the start-up and a
  // check such as second - 1 has recorded samples before it.
  void Start() {
    f.Start();
    f.Run(2);
  }
  // Queues the messages at the next sample, runs 40 blocks and returns that sample.
  std::int64_t Play(std::initializer_list<Bytes> messages) {
    // The clock is read before running, since f.Run moves it on. All messages share this one time,
    // so a note-on and its note-off can fall on the same sample.
    const std::int64_t at = f.engine.SampleClock();
    for (const Bytes& m : messages)
      drums.QueueDataEvent(at, 0, kDtMidi, m.data(), static_cast<std::int32_t>(m.size()));
    // The run must stay longer than the 882-sample hold, as several tests read the last recorded
    // sample and expect a released trigger to have fallen by then.
    f.Run(40);
    return at;
  }
  ContainerFixture f;
  ug_drum_trigger& drums = Make(f);
};

// The bounds-checked at() throws for a time beyond the recording, so a run that is too short fails
// the test instead of reading past the end.
float At(const DrumProbe& p, std::int32_t pin, std::int64_t t) {
  return p.heard[pin].at(static_cast<std::size_t>(t));
}

TEST(DrumTrigger, KeysMapToTheirDrumsEntryUserNotesFirst) {
  const std::array<std::int16_t, 4> users{62, 64, 70, 37};
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {35, 35}, {36, 35},  {38, 38}, {40, 38}, {41, 45}, {43, 45}, {45, 45}, {42, 42},
      {44, 42}, {46, 42},  {47, 47}, {48, 47}, {49, 49}, {57, 49}, {56, 56}, {50, 50},
      {39, 39}, {54, 54},  {51, 51}, {62, 0},  {64, 1},  {70, 2},  {37, 3},  {57, 49},
      {58, -1}, {127, -1}, {60, -1}, {0, -1},  {3, -1},  {4, 4}};
  // The result is 0 to 3 for a match in `users`, otherwise the key that stands for the fixed drum,
  // or -1. So 36 gives 35, and 37 gives 3 as the fourth user note. Keys 0 and 3 give -1: a user
  // drum's index is not itself a key that plays it.
  for (const auto& [key, entry] : cases) EXPECT_EQ(MapDrumNote(key, users), entry) << key;
  EXPECT_EQ(MapDrumNote(36, {36, 64, 70, 37}), 0) << "a user note before the kick's alias";
  EXPECT_EQ(MapDrumNote(2, {62, 64, 2, 37}), 2);
}

TEST(DrumTrigger, ANoteDropsTheTriggerThenRaisesItThreeSamplesLaterWithItsVelocity) {
  DrumRig r;
  DrumProbe& kick = r.Probe(kKickTrig, kKickVel);
  r.Start();
  // 0x99 is a note-on for MIDI channel 10, while later notes use 0x90, channel 1: both must strike
  // the kick.
  const std::int64_t t = r.Play({{0x99, 36, 127}});
  for (std::int64_t i = 0; i < 3; ++i) EXPECT_EQ(At(kick, 0, t + i), 0.0f) << i;
  EXPECT_EQ(At(kick, 0, t + 3), 1.0f);
  // The velocity glides over four samples, 0.25, 0.5, 0.75 and 1.0 for 127 / 127, and so reaches
  // its target on the very sample where the trigger rises.
  for (std::int64_t i = 0; i < 4; ++i)
    EXPECT_NEAR(At(kick, 1, t + i), 0.25f * static_cast<float>(i + 1), 1e-6f) << i;
  EXPECT_EQ(At(kick, 0, t + 2000), 1.0f) << "held until its note-off";

  // The 20 ms hold has long run out here, so the trigger falls three samples after the note-off.
  const std::int64_t off = r.Play({{0x89, 36, 0}});
  EXPECT_EQ(At(kick, 0, off + 2), 1.0f);
  EXPECT_EQ(At(kick, 0, off + 3), 0.0f);

  // Struck twice: the second note drops it for three samples.
  const std::int64_t again = r.Play({{0x90, 36, 64}});
  r.Play({{0x90, 36, 64}});
  // The second Play's own return value is dropped; its start is the first one's plus the 40 blocks
  // that Play runs.
  const std::int64_t second = again + 40 * kTestBlock;
  EXPECT_EQ(At(kick, 0, second - 1), 1.0f);
  EXPECT_EQ(At(kick, 0, second), 0.0f);
  EXPECT_EQ(At(kick, 0, second + 3), 1.0f);
  EXPECT_NEAR(At(kick, 1, second + 3), 64.0f / 127.0f, 1e-6f);
}

TEST(DrumTrigger, AShortNoteHoldsTheTriggerForTwentyMilliseconds) {
  DrumRig r;
  DrumProbe& kick = r.Probe(kKickTrig);
  r.Start();
  const std::int64_t t = r.f.engine.SampleClock();
  const Bytes on = {0x90, 35, 100}, off = {0x80, 35, 0};
  r.drums.QueueDataEvent(t, 0, kDtMidi, on.data(), 3);
  // Without the hold this note-off would end the trigger at about t + 47; with it the fall waits
  // until t + 882.
  r.drums.QueueDataEvent(t + 44, 0, kDtMidi, off.data(), 3);  // 1 ms later
  r.f.Run(40);
  EXPECT_EQ(At(kick, 0, t + kHold - 1), 1.0f);
  EXPECT_EQ(At(kick, 0, t + kHold), 0.0f);
}

TEST(DrumTrigger, HiHatKeysFireOneDrumAndPickTheirDecayInput) {
  DrumRig r;
  DrumProbe& hat = r.Probe(kHiHatTrig, kHiHatDecay);
  r.f.Wire(r.f.Source(0.5f), 0, r.drums, kOpenDecay);
  r.f.Wire(r.f.Source(0.35f), 0, r.drums, kPedalDecay);
  r.f.Wire(r.f.Source(0.25f), 0, r.drums, kCloseDecay);
  r.Start();
  struct Case {
    std::uint8_t key;
    float decay;  // volts / 10
  };
  // Key 42 comes again after 46, so the decay has to switch back from the open input's 0.5 to the
  // closed input's 0.25 and not just keep the last value.
  for (const Case c : {Case{42, 0.25f}, Case{44, 0.35f}, Case{46, 0.5f}, Case{42, 0.25f}}) {
    const std::int64_t t = r.Play({{0x90, c.key, 100}, {0x80, c.key, 0}});
    EXPECT_EQ(At(hat, 0, t + 3), 1.0f) << int(c.key);
    // The decay is already right at t, three samples before the trigger rises, so whatever the
    // trigger starts can read the new value.
    EXPECT_FLOAT_EQ(At(hat, 1, t), c.decay) << int(c.key);
    EXPECT_FLOAT_EQ(hat.heard[1].back(), c.decay) << "kept until the next hi-hat note";
    EXPECT_EQ(hat.heard[0].back(), 0.0f);
  }
}

TEST(DrumTrigger, AUserNoteTakesItsKeyFromTheFixedDrum) {
  DrumRig r;
  DrumProbe& kick = r.Probe(kKickTrig);
  DrumProbe& user = r.Probe(kUser1Trig);
  r.Start();
  const std::int16_t key = 36;
  // The note number travels as a two-byte integer. The block run after it lets the change take
  // effect before the note is queued.
  r.drums.QueueDataEvent(r.f.engine.SampleClock(), kUser1Note, kDtEnum, &key, 2);
  r.f.Run(1);
  const std::int64_t t = r.Play({{0x90, 36, 100}});
  EXPECT_EQ(At(user, 0, t + 3), 1.0f);
  // No note-off is sent, so a kick struck by mistake would still be high at the last sample.
  EXPECT_EQ(kick.heard[0].back(), 0.0f);
  const std::int64_t kickAlias = r.Play({{0x90, 35, 100}});
  EXPECT_EQ(At(kick, 0, kickAlias + 3), 1.0f) << "35 is still the kick";
}

TEST(DrumTrigger, NotesOfNoDrumOrOfUnconnectedDrumsAndOtherMessagesChangeNothing) {
  DrumRig r;
  DrumProbe& kick = r.Probe(kKickTrig, kKickVel);
  DrumProbe& user3 = r.Probe(kUser3Trig);
  r.Start();
  // Voices are numbered from 1 in the order of the connected drums, skipping the others: the kick
  // gets 1, the unconnected snare -1 and the third user drum 2.
  EXPECT_EQ(r.drums.GroupVoice(0), 1);
  EXPECT_EQ(r.drums.GroupVoice(1), -1) << "the snare is not connected";
  EXPECT_EQ(r.drums.GroupVoice(13), 2);
  r.Play({{0x90, 60, 100},  // no drum
          {0x90, 38, 100},  // the unconnected snare
          {0x90, 2, 100},   // the user drums' table entry, not their note
          {0xE0, 0x7F, 0x7F},
          {0xB0, 1, 127},
          {0xD0, 127},
          {0xB0, 123, 0},
          {0x24, 0x7F},  // running status: no status byte
          {0x90, 36},    // truncated: velocity 0, a note-off
          {0x90},
          {},
          {0xF8},
          {0xFB},
          {0xFC},  // clock, continue and stop without a start
          {0xF0, 0x7E, 0x00, 0x08, 0x02, 0x00, 0x01, 0x24, 0x30, 0x00, 0x00, 0xF7}});
  // The whole recording is compared, from time 0, so even a one-sample pulse or a gap left as NaN
  // fails.
  for (float v : kick.heard[0]) ASSERT_EQ(v, 0.0f);
  for (float v : kick.heard[1]) ASSERT_EQ(v, 0.0f);
  for (float v : user3.heard[0]) ASSERT_EQ(v, 0.0f);
  const std::int64_t t = r.Play({{0x90, 70, 100}});
  EXPECT_EQ(At(user3, 0, t + 3), 1.0f) << "User3's own note still fires it";
}

TEST(DrumTrigger, ADrumFeedingOnlyASummingInputGetsAHiddenInverterForItsVoice) {
  DrumRig r;
  auto& mix = r.f.Make<DrumProbe>(u"Drum Probe");
  r.f.Wire(r.drums, kKickTrig, mix, 0);
  r.f.Wire(r.drums, kSnareTrig, mix, 0);  // a second wire: through the structure's adder
  r.Start();
  EXPECT_EQ(r.drums.GroupVoice(0), 1);
  EXPECT_EQ(r.drums.GroupVoice(1), 2);
  // Voice 0 and one voice for each of the two connected drums make three.
  ASSERT_EQ(r.f.top->GetVoiceCount(), 3);
  for (std::int32_t voice : {1, 2}) {
    ASSERT_EQ(r.f.Modules<ug_inverter>(*r.f.top, voice).size(), 1u) << voice;
    EXPECT_TRUE(r.f.Modules<ug_inverter>(*r.f.top, voice)[0]->Flags() & DspFlag::perVoice);
  }
  // Both triggers reach the same input and add up to 2. Once the kick is released only the snare's
  // 1 is left, as it has had no note-off.
  const std::int64_t t = r.Play({{0x90, 36, 100}, {0x90, 38, 100}});
  EXPECT_EQ(At(mix, 0, t + 3), 2.0f);
  const std::int64_t off = r.Play({{0x80, 36, 0}});
  EXPECT_EQ(At(mix, 0, off + 3), 1.0f);
}

TEST(DrumTrigger, ADrumFeedingOnlyASwitchGetsAHiddenInverterForItsVoice) {
  DrumRig r;
  r.f.registry.RegisterModule(std::make_unique<Module_Info>(
      u"Switch (1->Many)", 438, 239, nullptr, &CreateDsp<ug_switch>, ModuleFlag::onStructure));
  auto& route = r.f.Make<ug_switch>(u"Switch (1->Many)");
  r.f.Wire(r.drums, kKickTrig, route, 1);
  r.Start();
  EXPECT_EQ(r.drums.GroupVoice(0), 1);
  EXPECT_EQ(r.f.Modules<ug_inverter>(*r.f.top, 1).size(), 1u) << "a switch is shared like an adder";
}

TEST(DrumTrigger, ABurstOfNotesInOneBlockLeavesNoTriggerHigh) {
  DrumRig r;
  DrumProbe& kick = r.Probe(kKickTrig);
  DrumProbe& snare = r.Probe(kSnareTrig);
  r.Start();
  const std::int64_t t = r.f.engine.SampleClock();
  // On 36, on 38, off 36, off 38, every sample: the last kick at t + 88, the last snare at t + 89.
  for (std::int64_t i = 0; i < 92; ++i) {
    // The pattern repeats every four samples: i % 4 of 0 and 1 strike 36 and 38, 2 and 3 release
    // them. So i = 88 is the last kick, i = 89 the last snare, and 90 and 91 are their note-offs.
    const Bytes m = {static_cast<std::uint8_t>(i % 4 < 2 ? 0x90 : 0x80),
                     static_cast<std::uint8_t>(i % 2 ? 38 : 36), 99};
    r.drums.QueueDataEvent(t + i, 0, kDtMidi, m.data(), 3);
  }
  r.f.Run(40);
  EXPECT_EQ(kick.heard[0].back(), 0.0f);
  EXPECT_EQ(snare.heard[0].back(), 0.0f);
  // Each strike starts the hold anew, so it is the last one that counts: the kick falls at t + 88
  // + 882 = t + 970, not 882 samples after its first note.
  EXPECT_EQ(At(kick, 0, t + 88 + kHold - 1), 1.0f) << "the last strike holds for 20 ms";
  EXPECT_EQ(At(kick, 0, t + 88 + kHold), 0.0f);
  EXPECT_EQ(At(snare, 0, t + 89 + kHold - 1), 1.0f);
  EXPECT_EQ(At(snare, 0, t + 89 + kHold), 0.0f);
}

}  // namespace
}  // namespace quillon::test
