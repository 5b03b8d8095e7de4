// "Soundfont Player" in a structure of four voices with banks the test writes: the volume
// envelope's stages against 2^(timecents / 1200) seconds, releases from where the attack got to,
// sustain levels, pitch bend, the channels' on flags and samples that end.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/module/DspFactory.h"
#include "engine/module/ModuleDescription.h"
#include "engine/soundfont/SoundFontLink.h"
#include "modules/samples/soundfont/ug_sample_player2.h"
#include "registry/Module_Info.h"
#include "tests/engine/container/ContainerFixture.h"
#include "tests/support/SoundFontFiles.h"

namespace quillon::test {
namespace {
namespace sf_player_test {

using Bytes = std::vector<std::uint8_t>;
constexpr float kLevel = 16384.0f / 131072.0f;  // the flat sample's value read: 0.125

class PlayerProbe : public TestSink {
 public:
  ug_base* Create() override { return new PlayerProbe; }
  void ListInterface(PinList& pins) override {
    pins.AudioIn(u"In").Default(u"0");
    pins.AudioIn(u"In 2").Default(u"0");
  }
};

// A flat sample of 16384 (mode `modes`, looping over 100..19900) with these zone generators.
Sf2Contents FlatBank(std::vector<Sf2Generator> generators, std::int16_t modes = 1,
                     std::size_t length = 20000) {
  Sf2Sample s;
  s.data.assign(length, 16384);
  s.loopStart = 100;
  s.loopEnd = static_cast<std::uint32_t>(length - 100);
  s.pitch = 60;
  generators.push_back({54, modes});
  generators.push_back({53, 0});
  Sf2Contents contents;
  contents.samples = {s};
  contents.instruments = {{"Flat", {{generators}}}};
  contents.presets = {{"Flat", 0, 0, {{{{41, 0}}}}}};
  return contents;
}

struct PlayerRig {
  explicit PlayerRig(const Sf2Contents& contents) {
    auto bank = std::make_unique<SoundFontBank>();
    EXPECT_FALSE(bank->Load(SoundFontFile(contents)));
    for (int ch = 0; ch < 16; ++ch) {
      bank->SetChannelBank(ch, 0);
      bank->SetChannelProgram(ch, 0);
    }
    bank->SetChannelOn(1, false);
    link->Publish(std::move(bank));
    f.registry.RegisterModule(std::make_unique<Module_Info>(
        u"Player Probe", 0, 0, nullptr, &CreateDsp<PlayerProbe>, ModuleFlag::onStructure));
    ModuleDescription description;
    description.link = link;
    player.SetupFromDescription(description);
    auto& probe = f.Make<PlayerProbe>(u"Player Probe");
    f.Wire(player, 1, probe, 0);
    f.Wire(player, 2, probe, 1);
    f.top->SetPolyphony(4);
    f.Start();
    f.Run(1);
  }
  static ug_sample_player2& Make(ContainerFixture& f) {
    f.registry.RegisterModule(std::make_unique<Module_Info>(
        u"Soundfont Player", 486, 144, nullptr, &CreateDsp<ug_sample_player2>,
        ModuleFlag::voiceAllocator | ModuleFlag::ownDspContainer | ModuleFlag::onStructure));
    return f.Make<ug_sample_player2>(u"Soundfont Player");
  }
  std::int32_t VoiceOf(std::int16_t key) {
    for (std::int32_t v = 0; v < f.top->GetVoiceCount(); ++v)
      for (auto* c : f.Modules<ug_sample_player2>(*f.top, v))
        if (c->LastKey() == key) return v;
    return -1;
  }
  ug_sample_player2& Player(std::int16_t key) {
    const std::int32_t v = VoiceOf(key);
    if (v < 0) throw std::runtime_error("no voice has the key");
    return *f.Modules<ug_sample_player2>(*f.top, v).at(0);
  }
  const PlayerProbe& Probe(std::int16_t key) {
    const std::int32_t v = VoiceOf(key);
    if (v < 0) throw std::runtime_error("no voice has the key");
    return *f.Modules<PlayerProbe>(*f.top, v).at(0);
  }
  std::int64_t Now() {
    return static_cast<std::int64_t>(f.Modules<PlayerProbe>(*f.top).at(0)->heard[0].size());
  }
  // The messages at the current sample, then `blocks` blocks; answers that sample.
  std::int64_t Play(std::initializer_list<Bytes> messages, std::int32_t blocks = 48) {
    const std::int64_t at = Now();
    for (const Bytes& m : messages)
      player.QueueDataEvent(at, 0, kDtMidi, m.data(), static_cast<std::int32_t>(m.size()));
    f.Run(blocks);
    return at;
  }
  // The gain of the voice of `key` at sample t, from what its probe heard.
  float Gain(std::int16_t key, std::int64_t t) {
    return Probe(key).heard[0].at(static_cast<std::size_t>(t)) / kLevel;
  }

  std::shared_ptr<SoundFontLink> link = std::make_shared<SoundFontLink>();
  ContainerFixture f;
  ug_sample_player2& player = Make(f);
};

TEST(SoundFontPlayer, TheDefaultAttackLasts43SamplesAndTheDecayFollows) {
  PlayerRig r(FlatBank({{37, 500}}));  // sustain at half the level
  ASSERT_EQ(r.f.engine.SampleRate(), 44100.0f);
  const std::int64_t on = r.Play({{0x90, 60, 100}});
  // 2^-10 s at 44.1 kHz is 43.066 samples; the gain rises before each sample is written.
  const double perSample = 1.0 / (std::exp2(-10.0) * 44100.0);
  for (int k = 0; k < 43; ++k) ASSERT_NEAR(r.Gain(60, on + k), (k + 1) * perSample, 1e-5) << k;
  // The decay starts 43 samples after the note: down to 0.5 over 43.066 samples.
  const double top = 43 * perSample;
  const double down = (0.5 - top) / (std::exp2(-10.0) * 44100.0);
  EXPECT_NEAR(r.Gain(60, on + 43), top + down, 1e-5);
  EXPECT_NEAR(r.Gain(60, on + 80), top + 38 * down, 1e-4);
  EXPECT_NEAR(r.Gain(60, on + 86), 0.5, 1e-6);
  EXPECT_NEAR(r.Gain(60, on + 2000), 0.5, 1e-6);
}

TEST(SoundFontPlayer, ANoteOffDuringTheAttackReleasesFromTheGainReached) {
  PlayerRig r(FlatBank({{34, 0}}));  // a one-second attack
  const std::int64_t on = r.Play({{0x90, 60, 100}}, 10);
  const std::int64_t off = r.Play({{0x80, 60, 0}});
  const double reached = (off - on) / 44100.0;
  EXPECT_NEAR(r.Gain(60, off - 1), reached, 1e-4);
  // The default release: 43.066 samples to 0.
  const double perSample = reached / (std::exp2(-10.0) * 44100.0);
  EXPECT_NEAR(r.Gain(60, off + 20), reached - 21 * perSample, 1e-4);
  EXPECT_EQ(r.Gain(60, off + 50), 0.0f);
  EXPECT_EQ(r.Player(60).GetStage(), ug_sample_player2::kIdle);
}

TEST(SoundFontPlayer, SustainAttenuationZeroHoldsAndAThousandEndsTheVoice) {
  PlayerRig full(FlatBank({}));
  const std::int64_t on = full.Play({{0x90, 60, 100}});
  EXPECT_NEAR(full.Gain(60, on + 3000), 1.0, 1e-6);
  EXPECT_EQ(full.Player(60).GetStage(), ug_sample_player2::kSustain);

  PlayerRig none(FlatBank({{37, 1000}}));
  const std::int64_t at = none.Play({{0x90, 60, 100}});
  EXPECT_GT(none.Gain(60, at + 60), 0.1f);
  for (std::int64_t t = at + 87; t < at + 200; ++t) ASSERT_EQ(none.Gain(60, t), 0.0f) << t;
  EXPECT_FALSE(none.Player(60).HasZone());
  EXPECT_EQ(none.f.top->GetVoice(none.VoiceOf(60)).key, 0);  // the voice forgot its key
}

TEST(SoundFontPlayer, BendRaisesTheRateOfSoundingNotesByItsRange) {
  PlayerRig r(FlatBank({}));
  r.Play({{0x90, 60, 100}});
  const double before = r.Player(60).Step();
  EXPECT_EQ(before, 1u << 24);   // the sample's own key at equal rates
  r.Play({{0xE0, 0x7F, 0x7F}});  // +8191/8192 with the default range of 2 semitones
  EXPECT_NEAR(r.Player(60).Step() / before, std::exp2(2.0 * 8191.0 / 8192.0 / 12.0), 1e-6);
}

TEST(SoundFontPlayer, EveryChannelPlaysChannelZerosPresetUnlessItIsOff) {
  PlayerRig r(FlatBank({}));
  r.Play({{0x92, 64, 100}, {0x91, 62, 100}});
  EXPECT_NEAR(r.Gain(64, r.Now() - 10), 1.0, 1e-6);
  EXPECT_EQ(r.VoiceOf(62), -1);  // channel 2 (index 1) is off
}

TEST(SoundFontPlayer, ASampleThatEndsFreesTheVoiceForTheNextNote) {
  PlayerRig r(FlatBank({}, 0, 300));
  const std::int64_t on = r.Play({{0x90, 60, 100}});
  EXPECT_NE(r.Gain(60, on + 200), 0.0f);
  for (std::int64_t t = on + 300; t < on + 600; ++t) ASSERT_EQ(r.Gain(60, t), 0.0f) << t;
  const std::int32_t voice = r.VoiceOf(60);
  EXPECT_EQ(r.f.top->GetVoice(voice).key, 0);
  EXPECT_FALSE(r.Player(60).HasZone());
  // The next note plays from the sample's start and ends the same way.
  const std::int64_t again = r.Play({{0x90, 62, 100}});
  EXPECT_NEAR(r.Gain(62, again + 100), 1.0, 1e-6);
  for (std::int64_t t = again + 300; t < again + 600; ++t) ASSERT_EQ(r.Gain(62, t), 0.0f) << t;
}

// Timecents at the ends of a generator's range: 2^(32767 / 1200) s is cut at 2^31 - 1 samples,
// 2^(-32768 / 1200) s is one sample; such a zone plays (UBSan checks the event times).
TEST(SoundFontPlayer, EnvelopeTimesAtTheGeneratorLimitsStayInRange) {
  auto volts = [](double timecents) { return static_cast<float>((timecents + 8000) * 10 / 12000); };
  EXPECT_EQ(ug_sample_player2::SegmentSamples(volts(32767), 44100.0f),
            ug_sample_player2::kLongestSegment);
  EXPECT_EQ(ug_sample_player2::SegmentSamples(volts(-32768), 44100.0f), 1.0);
  EXPECT_NEAR(ug_sample_player2::SegmentSamples(volts(0), 44100.0f), 44100.0, 0.1);
  PlayerRig r(FlatBank({{34, -32768}, {36, 32767}, {38, 32767}, {37, -32768}}));
  const std::int64_t on = r.Play({{0x90, 60, 100}});
  // The bank holds the amounts to the standard's ranges: an attack of -12000 (43 samples), a
  // decay of 8000 (101 s) towards a sustain of 0 cB, so full gain and never the 33.8 asked for.
  EXPECT_NEAR(r.Gain(60, on + 50), 1.0, 0.01);
  EXPECT_EQ(r.Player(60).GetStage(), ug_sample_player2::kDecay);
  r.Play({{0x80, 60, 0}});
  EXPECT_EQ(r.Player(60).GetStage(), ug_sample_player2::kRelease);
}

TEST(SoundFontPlayer, WithoutABankMidiIsDropped) {
  ContainerFixture f;
  auto& player = PlayerRig::Make(f);
  f.top->SetPolyphony(2);
  f.Start();
  const Bytes on = {0x90, 60, 100};
  player.QueueDataEvent(0, 0, kDtMidi, on.data(), 3);
  f.Run(4);
  EXPECT_EQ(player.LastKey(), -1);
}

}  // namespace sf_player_test
}  // namespace
}  // namespace quillon::test
