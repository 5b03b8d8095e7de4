#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/module/DspFactory.h"
#include "modules/control/ug_midi_to_cv.h"
#include "registry/Module_Info.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int32_t kGate = 3, kPitch = 4, kVelocity = 5, kPortamentoTime = 9;

// Records two outputs of one voice: its inputs are not linear, so it is cloned per voice.
class VoiceProbe : public TestSink {
 public:
  ug_base* Create() override { return new VoiceProbe; }
  void ListInterface(PinList& pins) override {
    pins.AudioIn(u"In").Default(u"0");
    pins.AudioIn(u"In 2").Default(u"0");
  }
};

// "Midi to CV" in a structure of four voices; each voice's probe hears the gate and one other
// output from sample 0 on.
// Mono, so every note plays on the one voice.
template <std::int16_t kRetrigger>
class MonoMidiToCv : public ug_midi_to_cv {
 public:
  ug_base* Create() override { return new MonoMidiToCv; }
  std::int32_t Open() override {
    monoMode_ = 1;
    retrigger_ = kRetrigger;
    return ug_midi_to_cv::Open();
  }
};

template <typename Cv = ug_midi_to_cv>
struct MidiToCvRig {
  explicit MidiToCvRig(std::int32_t second = kPitch, float portamento = 0.0f) {
    f.Wire(f.Source(portamento), 0, cv, kPortamentoTime);
    f.top->SetPolyphony(4);
    f.registry.RegisterModule(std::make_unique<Module_Info>(u"Voice Probe", 0, 0, nullptr,
                                                            &CreateDsp<VoiceProbe>, 0x100));
    auto& probe = f.Make<VoiceProbe>(u"Voice Probe");
    f.Wire(cv, kGate, probe, 0);
    f.Wire(cv, second, probe, 1);
    f.Start();
    f.Run(1);
  }
  // The probe of the voice that played `key` last.
  const VoiceProbe& Voice(std::int16_t key) {
    for (std::int32_t v = 0; v < f.top->GetVoiceCount(); ++v)
      for (auto* c : f.Modules<ug_midi_to_cv>(*f.top, v))
        if (c->LastKey() == key) return *f.Modules<VoiceProbe>(*f.top, v).at(0);
    throw std::runtime_error("no voice has the key");
  }
  static ug_midi_to_cv& Make(ContainerFixture& f) {
    f.registry.RegisterModule(std::make_unique<Module_Info>(u"Midi to CV", 409, 292, nullptr,
                                                            &CreateDsp<Cv>, 0x160));
    return f.Make<ug_midi_to_cv>(u"Midi to CV");
  }
  // Queues the messages at the current sample and returns it.
  std::int64_t Play(std::initializer_list<Bytes> messages) {
    const auto at = static_cast<std::int64_t>(f.Modules<VoiceProbe>(*f.top).at(0)->heard[0].size());
    for (const Bytes& m : messages)
      cv.QueueDataEvent(at, 0, kDtMidi, m.data(), static_cast<std::int32_t>(m.size()));
    f.Run(48);
    return at;
  }
  float Gate(std::int16_t key, std::int64_t t) {
    return Voice(key).heard[0].at(static_cast<std::size_t>(t));
  }
  float Second(std::int16_t key, std::int64_t t) {
    return Voice(key).heard[1].at(static_cast<std::size_t>(t));
  }

  ContainerFixture f;
  ug_midi_to_cv& cv = Make(f);
};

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
  MidiToCvRig<MonoMidiToCv<1>> r(kVelocity);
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
  EXPECT_NEAR(r.Voice(69).heard[1].back(), target, 1e-6f);
}

TEST(MidiToCvTest, MonoLegatoKeepsTheGateHighAndGlidesInThePortamentoTime) {
  MidiToCvRig<MonoMidiToCv<0>> r(kPitch, 0.5f);  // 5 V
  const std::int64_t first = r.Play({{0x90, 69, 100}});
  EXPECT_FLOAT_EQ(r.Second(69, first + 3), 0.5f);
  const std::int64_t legato = r.Play({{0x90, 81, 100}});
  // 2^(10 x 0.5 - 8.6667) s, a straight line from 5 V to 6 V.
  const double samples = std::exp2(5.0 - 26.0 / 3.0) * r.f.engine.SampleRate();
  const auto half = static_cast<std::int64_t>(samples / 2);
  for (std::int64_t t = legato; t < legato + 8; ++t) EXPECT_EQ(r.Gate(81, t), 1.0f) << t;
  EXPECT_NEAR(r.Second(81, legato + half), 0.5 + 0.1 * (half + 1) / samples, 1e-4);
  EXPECT_FLOAT_EQ(r.Second(81, legato + static_cast<std::int64_t>(samples) + 2), 0.6f);
}

}  // namespace
}  // namespace quillon::test
