/*
 * Plays MIDI bytes into a four-voice rig and checks the gate and one other output of the voice
 * that took the key. Play returns the sample at which its messages were queued, and the
 * expectations count from there. Samples carry a tenth of the voltage, so 0.5 is 5 V. A key must
 * be played before its outputs are read, because the lookup throws when no voice had it last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/modules/MidiToCvRig.h"

namespace quillon::test {
namespace {
namespace midi_to_cv_test {

TEST(MidiToCvTest, PitchIsOneVoltPerOctaveWithMiddleAAtFiveVolts) {
  struct Case {
    std::uint8_t key;
    float volts;
  };
  // 1/12 V a semitone from 5 V at key 69.
  for (const Case c : {Case{69, 5.0f}, Case{81, 6.0f}, Case{57, 4.0f}, Case{60, 5.0f - 9.0f / 12},
                       Case{0, 5.0f - 69.0f / 12}, Case{127, 5.0f + 58.0f / 12}}) {
    MidiToCvRig<> r;
    const std::int64_t t = r.Play({{0x90, c.key, 100}});
    // Ten samples on is past the three-sample delay of a note. Key 60 is heard as 0.425, which
    // times ten gives 4.25 V.
    EXPECT_NEAR(r.Second(c.key, t + 10) * 10.0f, c.volts, 1e-5f) << int(c.key);
  }
}

TEST(MidiToCvTest, GateRisesAndFallsThreeSamplesAfterTheNote) {
  MidiToCvRig<> r;
  const std::int64_t on = r.Play({{0x90, 60, 127}});
  EXPECT_EQ(r.Gate(60, on + 2), 0.0f);
  EXPECT_EQ(r.Gate(60, on + 3), 1.0f);
  EXPECT_NEAR(r.Second(60, on + 3), (60.0f - 69.0f) / 120.0f + 0.5f, 1e-6f);  // 0.425
  const std::int64_t off = r.Play({{0x80, 60, 0}});
  EXPECT_EQ(r.Gate(60, off + 2), 1.0f);
  EXPECT_EQ(r.Gate(60, off + 3), 0.0f);

  // On and off at one sample: high for exactly one sample.
  const std::int64_t both = r.Play({{0x90, 62, 100}, {0x80, 62, 0}});
  EXPECT_EQ(r.Gate(62, both + 2), 0.0f);
  EXPECT_EQ(r.Gate(62, both + 3), 1.0f);
  EXPECT_EQ(r.Gate(62, both + 4), 0.0f);
}

TEST(MidiToCvTest, FirstVelocityJumpsLaterOnesRampOverTheirLength) {
  // One voice takes both notes, so the second velocity starts from the value of the first; on
  // another voice it could be a first velocity again and jump.
  MidiToCvRig<MonoMidiToCv<1>> r(kCvVelocity);
  const std::int64_t first = r.Play({{0x90, 60, 127}});
  EXPECT_FLOAT_EQ(r.Second(60, first), 1.0f);
  r.Play({{0x80, 60, 0}});
  // From 1.0 to 0.5: trunc((0.5 + 1) x 60) = 90 samples.
  const std::int64_t second = r.Play({{0x90, 60, 63}});
  const float target = 63.0f / 127.0f;
  const auto n = static_cast<std::int64_t>((std::fabs(target - 1.0f) + 1.0f) * 60.0f);
  EXPECT_GT(r.Second(60, second + n / 2), target + 0.01f);
  EXPECT_LT(r.Second(60, second + n / 2), 1.0f - 0.01f);
  EXPECT_NEAR(r.Second(60, second + n - 1), target, 1e-3f);
  EXPECT_FLOAT_EQ(r.Second(60, second + n + 1), target);
}

TEST(MidiToCvTest, BendSlewsToItsTargetInASixtiethOfASecond) {
  MidiToCvRig<> r;
  const std::int64_t on = r.Play({{0x90, 69, 100}});
  EXPECT_FLOAT_EQ(r.Second(69, on + 3), 0.5f);
  // 8191 up with the default range of 2 semitones: 2 x 8191/8192 / 120.
  const std::int64_t bent = r.Play({{0xE0, 0x7F, 0x7F}});
  const float target = 0.5f + 2.0f * (8191.0f / 8192.0f) / 120.0f;
  const auto slew = static_cast<std::int64_t>(r.f.engine.SampleRate() / 60.0f);
  EXPECT_LT(r.Second(69, bent + slew / 2), target - 0.001f);
  EXPECT_NEAR(r.Second(69, bent + slew + 1), target, 1e-6f);
  // The last sample heard shows that the pitch stays on the target once there.
  EXPECT_NEAR(r.Voice(69).heard[1].back(), target, 1e-6f);
}

TEST(MidiToCvTest, MonoLegatoKeepsTheGateHighAndGlidesInThePortamentoTime) {
  MidiToCvRig<MonoMidiToCv<0>> r(kCvPitch, 0.5f);  // 5 V
  const std::int64_t first = r.Play({{0x90, 69, 100}});
  EXPECT_FLOAT_EQ(r.Second(69, first + 3), 0.5f);
  const std::int64_t legato = r.Play({{0x90, 81, 100}});
  // 2^(10 x 0.5 - 8.6667) s, a straight line from 5 V to 6 V.
  const double samples = std::exp2(5.0 - 26.0 / 3.0) * r.f.engine.SampleRate();
  const auto half = static_cast<std::int64_t>(samples / 2);
  // Eight samples cover the three-sample delay after which the new note takes effect.
  for (std::int64_t t = legato; t < legato + 8; ++t) EXPECT_EQ(r.Gate(81, t), 1.0f) << t;
  // The sample at the note-on already holds the first step of the glide, hence half + 1. At 48000
  // Hz the glide would last about 3780 samples.
  EXPECT_NEAR(r.Second(81, legato + half), 0.5 + 0.1 * (half + 1) / samples, 1e-4);
  EXPECT_FLOAT_EQ(r.Second(81, legato + static_cast<std::int64_t>(samples) + 2), 0.6f);
}

}  // namespace midi_to_cv_test
}  // namespace
}  // namespace quillon::test
