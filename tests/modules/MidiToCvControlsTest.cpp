// "Midi to CV": portamento rates and auto glide, bend range, polyphonic and channel pressure, and
// a mono voice handed back to the key still held. Pitch in volts/10: 0.5 + (key - 69) / 120.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/modules/MidiToCvRig.h"

namespace quillon::test {
namespace {
namespace midi_to_cv_controls_test {

float KeyPitch(std::int32_t key) { return 0.5f + static_cast<float>(key - 69) / 120.0f; }

TEST(MidiToCvControls, GlidesTakeTheGlideTimeOrMoveOneOctaveInIt) {
  // Portamento Time 5 V: 2^(((10 x 0.5 - 2) x 1200 - 8000) / 1200) s = 2^(-3.6667) s.
  const double glide = std::exp2(3.0 - 20.0 / 3.0) * 44100.0;  // 3472.9 samples
  struct Case {
    std::uint8_t from, to;
    std::int16_t rate;  // 0 Constant Time, 1 Constant Rate
    double glides;      // the glide's length in glide times
  };
  for (const Case c :
       {Case{45, 69, 1, 2.0}, Case{69, 57, 1, 1.0}, Case{45, 69, 0, 1.0}, Case{81, 45, 0, 1.0}}) {
    MidiToCvRig<MonoMidiToCv<0>> r(kCvPitch, 0.5f);
    r.SetEnum(kCvPortamentoRate, c.rate);
    r.Play({{0x90, c.from, 100}});
    r.f.Run(100);  // the first note glides from 5 V too
    const std::int64_t legato = r.Play({{0x90, c.to, 100}});
    r.f.Run(100);
    const double length = c.glides * glide;
    const double step = (KeyPitch(c.to) - KeyPitch(c.from)) / length;
    const auto half = static_cast<std::int64_t>(length / 2);
    SCOPED_TRACE(testing::Message() << int(c.from) << " to " << int(c.to) << " rate " << c.rate);
    EXPECT_FLOAT_EQ(r.Second(c.to, legato - 1), KeyPitch(c.from));
    EXPECT_NEAR(r.Second(c.to, legato + half), KeyPitch(c.from) + step * (half + 1), 1e-4);
    EXPECT_FLOAT_EQ(r.Second(c.to, legato + static_cast<std::int64_t>(length) + 2), KeyPitch(c.to));
  }
}

TEST(MidiToCvControls, AutoGlideGlidesOnlyFromAKeyStillHeld) {
  MidiToCvRig<MonoMidiToCv<0>> r(kCvPitch, 0.5f);
  r.SetEnum(kCvAutoGlide, 1);
  r.Play({{0x90, 69, 100}});
  r.Play({{0x80, 69, 0}});
  const std::int64_t detached = r.Play({{0x90, 57, 100}});  // after every key went up: a jump
  EXPECT_FLOAT_EQ(r.Second(57, detached), KeyPitch(57));
  const std::int64_t legato = r.Play({{0x90, 69, 100}});  // 57 still held: a glide
  EXPECT_GT(r.Second(69, legato + 100), KeyPitch(57));
  EXPECT_LT(r.Second(69, legato + 100), KeyPitch(69) - 0.05f);
}

TEST(MidiToCvControls, ABendRangeChangeMovesTheHeldBendToItsNewTarget) {
  MidiToCvRig<> r;
  r.Play({{0x90, 69, 100}});
  const float bend = 8191.0f / 8192.0f;
  const std::int64_t bent = r.Play({{0xE0, 0x7F, 0x7F}});
  EXPECT_NEAR(r.Second(69, bent + 800), 0.5f + 2.0f * bend / 120.0f, 1e-6f);
  // 12 semitones: the same bend now aims at 12 x 0.99988 / 120, slewed over 44100/60 samples.
  const std::int64_t wider = r.SetEnum(kCvBendRange, 12);
  EXPECT_LT(r.Second(69, wider + 367), 0.5f + 11.0f * bend / 120.0f);
  EXPECT_NEAR(r.Second(69, wider + 737), 0.5f + 12.0f * bend / 120.0f, 1e-6f);
  // RPN 0 data entry sets the channel's range for the note sources that read it; this module's
  // range is its pin.
  const std::int64_t rpn = r.Play({{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 24}, {0xE0, 0, 0}});
  EXPECT_NEAR(r.Second(69, rpn + 800), 0.5f - 12.0f / 120.0f, 1e-6f);
}

TEST(MidiToCvControls, PolyphonicPressureMovesOnlyTheVoiceOfItsKey) {
  MidiToCvRig<> r(kCvAftertouch);
  r.Play({{0x90, 60, 100}, {0x90, 64, 100}});
  const std::int64_t pressed = r.Play({{0xA0, 60, 100}, {0xA0, 67, 90}});  // 67 sounds nowhere
  EXPECT_EQ(r.Second(60, pressed - 1), 0.0f);
  EXPECT_FLOAT_EQ(r.Second(60, pressed + 8), 100.0f / 127.0f);  // a 4-sample ramp
  EXPECT_EQ(r.Second(64, pressed + 8), 0.0f);
  const std::int64_t channel = r.Play({{0xD0, 50, 0}});
  for (std::int16_t key : {60, 64}) EXPECT_FLOAT_EQ(r.Second(key, channel + 8), 50.0f / 127.0f);
}

template <std::int16_t kRetrigger>
void HandBackAndRelease() {
  SCOPED_TRACE(testing::Message() << "retrigger " << kRetrigger);
  MidiToCvRig<MonoMidiToCv<kRetrigger>> r;
  const auto gate = [&](std::int64_t t) {
    return r.f.template Modules<VoiceProbe>(*r.f.top).at(0)->heard[0].at(
        static_cast<std::size_t>(t));
  };
  r.Play({{0x90, 60, 100}});
  r.Play({{0x90, 64, 100}});
  // Releasing the newest key hands the voice back to the one still held, at its pitch; the
  // module's own mode decides whether the gate falls for 3 samples.
  const std::int64_t back = r.Play({{0x80, 64, 0}});
  EXPECT_FLOAT_EQ(r.Second(60, back + 3), KeyPitch(60));
  for (std::int64_t t = back; t < back + 3; ++t) EXPECT_EQ(gate(t), kRetrigger ? 0.0f : 1.0f) << t;
  EXPECT_EQ(gate(back + 3), 1.0f);
  EXPECT_TRUE(r.f.top->GetVoice(0).IsHeld());
  // Releasing the last key releases the voice.
  const std::int64_t off = r.Play({{0x80, 60, 0}});
  EXPECT_EQ(gate(off + 2), 1.0f);
  EXPECT_EQ(gate(off + 3), 0.0f);
  EXPECT_FALSE(r.f.top->GetVoice(0).IsHeld());
  // All notes off with two keys held: the voice is released and no key takes it over.
  r.Play({{0x90, 62, 100}});
  r.Play({{0x90, 65, 100}});
  const std::int64_t all = r.Play({{0xB0, 123, 0}});
  EXPECT_EQ(gate(all + 3), 0.0f);
  EXPECT_FLOAT_EQ(r.Second(65, all + 40), KeyPitch(65));
  EXPECT_FALSE(r.f.top->GetVoice(0).IsHeld());
}

TEST(MidiToCvControls, AMonoVoiceGoesBackToTheKeyStillHeldAndEndsWithTheLastKey) {
  HandBackAndRelease<0>();
  HandBackAndRelease<1>();
}

}  // namespace midi_to_cv_controls_test
}  // namespace
}  // namespace quillon::test
