// "Soundfont Oscillator" on the module bench with banks the test writes: keys and velocities of
// the input values, the step against the zone's pitch, gates that restart the note, mono and
// stereo samples, ROM samples, notifications from the document and pitches past every limit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/events/TimedEvent.h"
#include "engine/module/ModuleDescription.h"
#include "engine/soundfont/SoundFontLink.h"
#include "modules/samples/soundfont/ug_osc_sf.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"
#include "tests/support/SoundFontFiles.h"

namespace quillon::test {
namespace {
namespace sf_osc_test {

constexpr std::int32_t kBank = 1, kPatch = 2, kGate = 3, kPitch = 4, kVelocity = 5, kLeft = 6,
                       kRight = 7;
constexpr std::uint32_t kOne = 1u << 24;
constexpr float kScale = 1.0f / 131072.0f;

// A link whose bank is loaded from `contents`, with channel 0 on bank 0 program 0.
std::shared_ptr<SoundFontLink> LinkTo(const Sf2Contents& contents) {
  auto bank = std::make_unique<SoundFontBank>();
  EXPECT_FALSE(bank->Load(SoundFontFile(contents)));
  bank->SetChannelBank(0, 0);
  bank->SetChannelProgram(0, 0);
  auto link = std::make_shared<SoundFontLink>();
  link->Publish(std::move(bank));
  return link;
}

std::unique_ptr<ug_base> OscillatorWith(const std::shared_ptr<SoundFontLink>& link) {
  auto module = MakeModule(u"Soundfont Oscillator");
  ModuleDescription description;
  description.link = link;
  module->SetupFromDescription(description);
  return module;
}

ug_osc_sf& Osc(ModuleBench& bench) { return dynamic_cast<ug_osc_sf&>(bench.Module()); }

void Notify(ModuleBench& bench, std::int64_t time, std::int32_t code) {
  ug_base& m = bench.Module();
  m.AddEvent(m.Events().Make(time, UET_UI_NOTIFY, code, 0));
}

TEST(SoundFontOscillator, KeysAndVelocitiesOfTheInputValues) {
  const struct {
    float value;
    std::int32_t key, velocity;
  } cases[] = {
      {0.5f, 69, 63},   {0.55f, 75, 69},
      {0.8f, 105, 101}, {0.0f, 9, 0},
      {-2.0f, 0, 0},    {2.0f, 127, 127},
      {1.0f, 127, 127}, {std::numeric_limits<float>::quiet_NaN(), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ug_osc_sf::KeyOf(c.value), c.key);
    EXPECT_EQ(ug_osc_sf::VelocityOf(c.value), c.velocity);
  }
}

// The sine's recorded pitch is key 69: at 5 V and equal rates each output sample is one sample.
TEST(SoundFontOscillator, TheZonesOwnPitchPlaysOneSamplePerOutputSample) {
  auto link = LinkTo(OneSineBank(69));
  ModuleBench bench(OscillatorWith(link));
  bench.SetStatic(kGate, 1.0f);
  bench.Run(960);
  EXPECT_EQ(Osc(bench).Step(), kOne);
  const Sf2Contents contents = OneSineBank(69);
  // Row 0 of the table is an impulse but for taps below 1e-17 of it.
  for (int n = 0; n < 900; ++n) {
    ASSERT_NEAR(bench.Output(kLeft)[n], contents.samples[0].data[n] * kScale, 1e-9) << n;
    ASSERT_EQ(bench.Output(kRight)[n], bench.Output(kLeft)[n]) << n;
  }
  // After the loop end (900) the loop start (100) follows.
  EXPECT_NEAR(bench.Output(kLeft)[900], contents.samples[0].data[100] * kScale, 1e-9);
  // Channel 10 plays the drum bank once the oscillator holds the bank.
  EXPECT_EQ(link->Current()->Channel(9).bank, 128);
}

TEST(SoundFontOscillator, TuningGeneratorsAndPitchSetTheStep) {
  const struct {
    const char* name;
    float pitch;
    std::vector<Sf2Generator> generators;
    std::int8_t correction;
    double semitones;  // above the sample's own rate
  } cases[] = {
      {"5.5 V plays key 75, half an octave up", 0.55f, {}, 0, 6.0},
      {"coarse and fine tune", 0.5f, {{51, 2}, {52, -50}}, 0, 1.5},
      {"pitch correction", 0.5f, {}, 25, 0.25},
      {"overriding root key 57", 0.5f, {{58, 57}}, 0, 12.0},
      {"scale tuning 50 halves the key distance", 0.6f, {{56, 50}}, 0, 6.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sf2Contents contents = OneSineBank(69);
    contents.samples[0].correction = c.correction;
    contents.instruments[0].zones[0].generators.insert(
        contents.instruments[0].zones[0].generators.begin(), c.generators.begin(),
        c.generators.end());
    ModuleBench bench(OscillatorWith(LinkTo(contents)));
    bench.SetStatic(kPitch, c.pitch);
    bench.SetStatic(kGate, 1.0f);
    bench.Run(96);
    EXPECT_NEAR(Osc(bench).Step() / double{kOne}, std::exp2(c.semitones / 12.0), 2e-6);
  }
}

TEST(SoundFontOscillator, ARisingGateRestartsTheNoteAndAFallingOneEndsNoLoop) {
  ModuleBench bench(OscillatorWith(LinkTo(OneSineBank(69))));
  std::vector<float> gate(300, 1.0f);
  std::fill(gate.begin() + 150, gate.begin() + 160, 0.0f);
  bench.SetStreaming(kGate, gate);
  bench.Run(288);
  const Sf2Contents contents = OneSineBank(69);
  const auto& left = bench.Output(kLeft);
  for (int n = 0; n < 160; ++n)
    ASSERT_NEAR(left[n], contents.samples[0].data[n] * kScale, 1e-9) << n;
  for (int n = 160; n < 288; ++n)
    ASSERT_NEAR(left[n], contents.samples[0].data[n - 160] * kScale, 1e-9) << n;
}

TEST(SoundFontOscillator, AStereoPairPlaysLeftAndRightApart) {
  Sf2Sample left, right;
  for (int k = 0; k < 200; ++k) {
    left.data.push_back(static_cast<std::int16_t>(100 + k));
    right.data.push_back(static_cast<std::int16_t>(-100 - k));
  }
  left.type = 4;
  left.link = 1;
  right.type = 2;
  right.link = 0;
  left.pitch = right.pitch = 69;
  Sf2Contents contents;
  contents.samples = {left, right};
  contents.instruments = {{"I", {{{{53, 0}}}}}};
  contents.presets = {{"P", 0, 0, {{{{41, 0}}}}}};
  ModuleBench bench(OscillatorWith(LinkTo(contents)));
  bench.SetStatic(kGate, 1.0f);
  bench.Run(288);
  for (int n = 0; n < 200; ++n) {
    ASSERT_NEAR(bench.Output(kLeft)[n], (100 + n) * kScale, 1e-9) << n;
    ASSERT_NEAR(bench.Output(kRight)[n], (-100 - n) * kScale, 1e-9) << n;
  }
  // The sample ends without a loop: silence, and the outputs say so.
  for (int n = 201; n < 288; ++n) ASSERT_EQ(bench.Output(kLeft)[n], 0.0f) << n;
  EXPECT_EQ(bench.States(kLeft).back().time, 200);
  EXPECT_NE(bench.States(kLeft).back().state, kStateStreaming);
}

TEST(SoundFontOscillator, ARomSampleIsSilentAndReportedToTheDocument) {
  Sf2Contents contents = OneSineBank(69);
  contents.samples[0].type = 0x8001;
  auto link = LinkTo(contents);
  ModuleBench bench(OscillatorWith(link));
  bench.SetStatic(kGate, 1.0f);
  bench.Run(192);
  for (const float v : bench.Output(kLeft)) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(link->romFlag.load(), 1);
}

TEST(SoundFontOscillator, ANewFileSilencesAtOnceAndTheNextGateUsesTheNewBank) {
  auto link = LinkTo(OneSineBank(69));
  ModuleBench bench(OscillatorWith(link));
  std::vector<float> gate(2000, 1.0f);
  std::fill(gate.begin() + 500, gate.begin() + 1000, 0.0f);
  bench.SetStreaming(kGate, gate);
  bench.Run(192);
  EXPECT_NE(bench.Output(kLeft)[191], 0.0f);
  // The document unloads its bank: the old one stays held until the DSP side lets it go.
  link->Publish(nullptr);
  EXPECT_EQ(link->BankCount(), 1u);
  Notify(bench, 200, 9);
  bench.Run(672);
  for (int n = 200; n < 864; ++n) ASSERT_EQ(bench.Output(kLeft)[n], 0.0f) << n;
  EXPECT_EQ(Osc(bench).Bank(), nullptr);
  // A new bank (an octave lower) for the next rise at 1000.
  auto lower = std::make_unique<SoundFontBank>();
  ASSERT_FALSE(lower->Load(SoundFontFile(OneSineBank(57))));
  lower->SetChannelBank(0, 0);
  lower->SetChannelProgram(0, 0);
  link->Publish(std::move(lower));
  Notify(bench, 900, 9);
  bench.Run(288);
  EXPECT_NE(Osc(bench).Bank(), nullptr);
  EXPECT_NEAR(Osc(bench).Step() / double{kOne}, 2.0, 1e-6);  // single-precision pitch terms
  link->FreeUnused();
  EXPECT_EQ(link->BankCount(), 1u);  // the first bank was freed here, off the audio thread
}

TEST(SoundFontOscillator, BankAndPatchPinsSelectChannelZeroAndRestartTheNote) {
  Sf2Contents contents = OneSineBank(69);
  Sf2Sample flat;
  flat.data.assign(500, 1000);
  flat.pitch = 69;
  contents.samples.push_back(flat);
  contents.instruments.push_back({"Flat", {{{{53, 1}}}}});
  contents.presets.push_back({"Flat", 1, 0, {{{{41, 1}}}}});
  auto link = LinkTo(contents);
  ModuleBench bench(OscillatorWith(link));
  bench.SetStatic(kGate, 1.0f);
  bench.SetValueText(kPatch, "1", 96);
  bench.Run(192);
  EXPECT_EQ(link->Current()->Channel(0).program, 1);
  EXPECT_EQ(link->Reported(0).program, 1);
  EXPECT_EQ(bench.Output(kLeft)[100], 1000 * kScale);
  bench.SetValueText(kBank, "3", 192);  // no such bank: silence
  bench.Run(96);
  EXPECT_EQ(bench.Output(kLeft)[250], 0.0f);
}

// Pitches far above any sample rate, or not a number, play at the fastest step (UBSan checks
// the conversion) and end the sample quickly.
TEST(SoundFontOscillator, PitchesPastEveryLimitPlayAtTheFastestStep) {
  for (const float pitch : {10.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(pitch);
    ModuleBench bench(OscillatorWith(LinkTo(OneSineBank(69))));
    bench.SetStatic(kPitch, pitch);
    bench.SetStatic(kGate, 1.0f);
    bench.Run(96);
    EXPECT_EQ(Osc(bench).Step(), ug_soundfont_user::kMaxStep);
    for (const float v : bench.Output(kLeft)) ASSERT_TRUE(std::isfinite(v));
  }
}

TEST(SoundFontOscillator, WithoutABankItIsSilentAndSleeps) {
  ModuleBench bench(OscillatorWith(nullptr));
  bench.SetStatic(kGate, 1.0f);
  bench.Run(960);
  for (const float v : bench.Output(kLeft)) ASSERT_EQ(v, 0.0f);
  EXPECT_TRUE(bench.IsSleeping());
}

}  // namespace sf_osc_test
}  // namespace
}  // namespace quillon::test
