// Zones turned into sample positions and read through the 8-tap table: samples at one step per
// output sample read exactly, the loop modes with the gate, stereo pairs, ROM samples, and
// positions, loops and steps that a damaged file sets beyond the data.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cmath>
#include <numbers>
#include <vector>

#include "modules/samples/soundfont/ug_soundfont_user.h"
#include "tests/support/SoundFontFiles.h"

namespace quillon::test {
namespace {
namespace sf_sample_test {

constexpr std::uint32_t kOne = 1u << 24;
constexpr float kScale = 1.0f / 131072.0f;  // 2^-17

// The interpolation table from its definition: windowed sinc, rows normalised to sum 1.
std::array<float, 33 * 8> SincTable() {
  auto w = [](double d) {
    if (d == 0.0) return 1.0;
    const double c = std::cos(std::numbers::pi * d / 8.0);
    return c * c * std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
  };
  std::array<float, 33 * 8> table{};
  for (int i = 0; i < 33; ++i) {
    double row[8], sum = 0.0;
    for (int t = 0; t < 8; ++t)
      sum += row[t] =
          i == 32 ? (t ? w((96 - 32 * (t - 1)) / 32.0) : 0.0) : w((i + 96 - 32 * t) / 32.0);
    for (int t = 0; t < 8; ++t) table[8 * i + t] = static_cast<float>(row[t] / sum);
  }
  return table;
}

struct Player : ug_soundfont_user {
  Player() { SetInterpolationTable(table.data()); }
  std::array<float, 33 * 8> table = SincTable();
};

std::vector<std::int16_t> Ramp(int n, int from = 0) {
  std::vector<std::int16_t> v;
  for (int k = 0; k < n; ++k) v.push_back(static_cast<std::int16_t>(from + k));
  return v;
}

// A bank of the contents with channel 0 on bank 0 program 0, held by the player.
struct Rig {
  explicit Rig(const Sf2Contents& contents) {
    auto bank = std::make_unique<SoundFontBank>();
    EXPECT_FALSE(bank->Load(SoundFontFile(contents)));
    bank->SetChannelBank(0, 0);
    bank->SetChannelProgram(0, 0);
    link.Publish(std::move(bank));
    player.HoldCurrentBank(&link);
  }
  // The values read, in samples (x 2^17), for `n` output samples at `step` while the gate is as
  // `gate(n)` says; stops at the note's end.
  std::vector<float> Play(std::uint32_t step, int n, const std::function<bool(int)>& gate) {
    std::vector<float> read;
    player.StartNote(step);
    for (int k = 0; k < n && player.Advance(gate(k)); ++k)
      read.push_back(player.ReadPrimary() / kScale);
    return read;
  }
  SoundFontLink link;
  Player player;
};

Sf2Contents RampBank(std::int16_t modes, std::vector<Sf2Generator> more = {}) {
  Sf2Sample s;
  s.data = Ramp(20, 1);
  s.loopStart = 5;
  s.loopEnd = 10;
  Sf2Contents contents;
  contents.samples = {s};
  more.push_back({54, modes});
  more.push_back({53, 0});
  contents.instruments = {{"I", {{more}}}};
  contents.presets = {{"P", 0, 0, {{{{41, 0}}}}}};
  return contents;
}

std::vector<float> Values(std::vector<int> samples) { return {samples.begin(), samples.end()}; }

TEST(SoundFontSample, LoopModesWithTheGate) {
  const auto high = [](int) { return true; };
  const auto fallsAt12 = [](int k) { return k < 12; };
  const struct {
    const char* name;
    std::int16_t modes;
    std::function<bool(int)> gate;
    std::vector<int> expected;  // the ramp holds 1..20 at positions 0..19
  } cases[] = {
      {"mode 0 ignores the loop", 0, high, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                            11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {"mode 1 repeats 5..9", 1, high, {1, 2, 3, 4,  5, 6, 7, 8, 9,  10, 6,
                                        7, 8, 9, 10, 6, 7, 8, 9, 10, 6,  7}},
      {"mode 3 loops while the gate is high", 3, fallsAt12, {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                             10, 6,  7,  8,  9,  10, 11, 12, 13,
                                                             14, 15, 16, 17, 18, 19, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(RampBank(c.modes));
    ASSERT_EQ(rig.player.ResolveZoneSample(0, 60, 100), ug_soundfont_user::Resolved::playable);
    // One sample per output sample reads the samples exactly (row 0 is an impulse).
    EXPECT_EQ(rig.Play(kOne, 22 + 10 * (c.modes != 1), c.gate), Values(c.expected));
  }
}

TEST(SoundFontSample, AStereoPairNamedByItsLeftSamplePlaysBothSides) {
  Sf2Sample left, right;
  left.data = Ramp(20, 1000);
  left.type = 4;
  left.link = 1;
  right.data = Ramp(20, 2000);
  right.type = 2;
  right.link = 0;
  Sf2Contents contents;
  contents.samples = {left, right};
  contents.instruments = {{"I", {{{{53, 0}}}}}};
  contents.presets = {{"P", 0, 0, {{{{41, 0}}}}}};
  Rig rig(contents);
  ASSERT_EQ(rig.player.ResolveZoneSample(0, 60, 100), ug_soundfont_user::Resolved::playable);
  ASSERT_TRUE(rig.player.IsStereo());
  rig.player.StartNote(kOne);
  for (int k = 0; k < 5; ++k) {
    ASSERT_TRUE(rig.player.Advance(true));
    EXPECT_EQ(rig.player.ReadPrimary(), (2000 + k) * kScale);
    EXPECT_EQ(rig.player.ReadSecondary(), (1000 + k) * kScale);
  }
}

TEST(SoundFontSample, ARomSampleOrNoZoneIsNotPlayable) {
  Sf2Contents contents = RampBank(0);
  contents.samples[0].type = 0x8001;
  Rig rom(contents);
  EXPECT_EQ(rom.player.ResolveZoneSample(0, 60, 100), ug_soundfont_user::Resolved::rom);
  EXPECT_EQ(rom.player.ResolveZoneSample(3, 60, 100), ug_soundfont_user::Resolved::none);
  EXPECT_FALSE(rom.player.HasZone());
}

// What a damaged file may set: each plays inside the data, or not at all, and never reads out.
// The first output sample reads the start position, whatever it is.
TEST(SoundFontSample, PositionsLoopsAndStepsBeyondTheDataStayInsideIt) {
  const auto high = [](int) { return true; };
  const struct {
    const char* name;
    std::int16_t modes;
    std::vector<Sf2Generator> generators;
    std::uint32_t step;
    int n;
    std::vector<int> expected;
  } cases[] = {
      {"start past the data", 0, {{4, 1000}}, kOne, 30, {0}},
      {"end before the start", 0, {{1, -30}}, kOne, 30, {1}},
      {"loop end before loop start: no loop", 1, {{2, 6}, {3, -6}}, kOne, 30, {1,  2,  3,  4,  5,
                                                                               6,  7,  8,  9,  10,
                                                                               11, 12, 13, 14, 15,
                                                                               16, 17, 18, 19, 20}},
      {"loop end past the sample's end: the loop ends there",
       1,
       {{3, 30}},
       3 * kOne,
       10,
       {1, 4, 7, 10, 13, 16, 19, 7, 10, 13}},
      {"a step far past the end ends the note", 0, {}, 0xFFFFFFFFu, 30, {1}},
      {"a step far past the loop wraps inside it", 1, {}, 127 * kOne, 4, {1, 8, 10, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(RampBank(c.modes, c.generators));
    ASSERT_EQ(rig.player.ResolveZoneSample(0, 60, 100), ug_soundfont_user::Resolved::playable);
    EXPECT_EQ(rig.Play(c.step, c.n, high), Values(c.expected));
  }
  Player player;
  player.StartNote(0xFFFFFFFFu);
  EXPECT_EQ(player.Step(), ug_soundfont_user::kMaxStep);
}

TEST(SoundFontSample, ReadsAtTheEdgesOfTheDataSeeZerosBeyondIt) {
  Rig rig(RampBank(0));
  const std::int64_t size = static_cast<std::int64_t>(rig.player.Bank()->Samples().size());
  EXPECT_EQ(rig.player.ReadInterpolated(-4, 0), 0.0f);
  EXPECT_EQ(rig.player.ReadInterpolated(size + 3, 0x7FFFFF), 0.0f);
  EXPECT_EQ(rig.player.ReadInterpolated(0, 0), 1 * kScale);
  // Half-way between the first two samples: every tap that reaches before the data reads 0.
  const auto& t = rig.player.table;
  const float half = (t[16 * 8 + 3] * 1 + t[16 * 8 + 4] * 2 + t[16 * 8 + 5] * 3 +
                      t[16 * 8 + 6] * 4 + t[16 * 8 + 7] * 5);
  EXPECT_NEAR(rig.player.ReadInterpolated(0, 1u << 23) / kScale, half, 1e-3);
}

}  // namespace sf_sample_test
}  // namespace
}  // namespace quillon::test
