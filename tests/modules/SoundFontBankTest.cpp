// The SoundFont bank on files the test writes (key splits, global zones, selections per channel,
// preset states) and on damaged ones, and on the General MIDI bank that Debian ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/soundfont/SoundFontBank.h"
#include "tests/support/SoundFontFiles.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace sf_bank_test {

using Bank = SoundFontBank;
using State = Bank::PresetState;

constexpr std::int16_t Range(int low, int high) {
  return static_cast<std::int16_t>(low | high << 8);
}

Sf2Sample Tiny(std::uint16_t type = 1) {
  Sf2Sample s;
  s.data = {1, 2, 3, 4};
  s.type = type;
  return s;
}

std::unique_ptr<Bank> Loaded(const RiffBytes& bytes) {
  auto bank = std::make_unique<Bank>();
  EXPECT_FALSE(bank->Load(bytes));
  return bank;
}

std::int16_t Gen(const Bank::Zone& z, int op) { return Bank::GetGenerator(z, op); }

// A new bank selects bank 255 everywhere: the bank first, as the document's table does.
void Select(Bank& bank, int channel, int b, int program) {
  bank.SetChannelBank(channel, b);
  bank.SetChannelProgram(channel, program);
}

// Preset zones 0-59 and 60-127 name two instruments; the second instrument's own range 50-70.
TEST(SoundFontBank, AKeySplitGivesEachInstrumentZoneTheIntersectedRange) {
  Sf2Contents contents;
  contents.samples = {Tiny(), Tiny()};
  contents.instruments = {{"Low", {{{{53, 0}}}}}, {"High", {{{Sf2Range(43, 50, 70), {53, 1}}}}}};
  contents.presets = {
      {"Split", 0, 0, {{{Sf2Range(43, 0, 59), {41, 0}}}, {{Sf2Range(43, 60, 127), {41, 1}}}}}};
  auto bank = Loaded(SoundFontFile(contents));
  Select(*bank, 0, 0, 0);
  const auto low = bank->FindZone(0, 59, 100);
  const auto high = bank->FindZone(0, 60, 100);
  ASSERT_TRUE(low && high);
  EXPECT_EQ(Gen(*low, Bank::kSampleId), 0);
  EXPECT_EQ(Gen(*low, Bank::kKeyRange), Range(0, 59));
  EXPECT_EQ(Gen(*high, Bank::kSampleId), 1);
  EXPECT_EQ(Gen(*high, Bank::kKeyRange), Range(60, 70));
  EXPECT_FALSE(bank->FindZone(0, 71, 100));
  EXPECT_FALSE(bank->FindZone(1, 60, 100));  // only channel 0 has a program
}

TEST(SoundFontBank, AGlobalInstrumentZoneIsTheBaseOfTheLaterZones) {
  Sf2Contents contents;
  contents.samples = {Tiny()};
  contents.instruments = {{"G",
                           {{{{51, 5}, {52, 7}}},
                            {{Sf2Range(43, 0, 63), {52, -3}, {53, 0}}},
                            {{Sf2Range(43, 64, 127), {53, 0}}}}}};
  contents.presets = {{"P", 0, 0, {{{{41, 0}}}}}};
  auto bank = Loaded(SoundFontFile(contents));
  Select(*bank, 0, 0, 0);
  ASSERT_EQ(bank->ZoneCount(0), 2u);
  const Bank::Zone first = bank->ZoneAt(0, 0);
  const Bank::Zone second = bank->ZoneAt(0, 1);
  EXPECT_EQ(Gen(first, Bank::kCoarseTune), 5);
  EXPECT_EQ(Gen(first, Bank::kFineTune), -3);
  EXPECT_EQ(Gen(second, Bank::kCoarseTune), 5);
  EXPECT_EQ(Gen(second, Bank::kFineTune), 7);
  // The standard's defaults where nothing is said; an operator past 59 reads generator 0.
  EXPECT_EQ(Gen(second, Bank::kFilterCutoff), 13500);
  EXPECT_EQ(Gen(second, Bank::kAttackVolEnv), -12000);
  EXPECT_EQ(Gen(second, Bank::kVelRange), Range(0, 127));
  EXPECT_EQ(Gen(second, Bank::kOverridingRootKey), -1);
  EXPECT_EQ(Gen(second, Bank::kScaleTuning), 100);
  EXPECT_EQ(Gen(second, 60), Gen(second, 0));
}

Sf2Contents ThreePresets() {
  Sf2Contents contents;
  contents.samples = {Tiny(), Tiny(0x8001)};
  contents.instruments = {{"A", {{{{53, 0}}}, {{{53, 0}}}}},
                          {"Rom", {{{{53, 1}}}}},
                          {"Empty", {{}}},
                          {"Kit", {{{{53, 0}}}}}};
  contents.presets = {{"Piano", 0, 0, {{{{41, 0}}}}},
                      {"RomOnly", 1, 0, {{{{41, 1}}}}},
                      {"Nothing", 2, 0, {{{{41, 2}}}}},
                      {"TwentyCharactersLong", 5, 3, {{{{41, 0}}}}},
                      {"Drums", 0, 128, {{{{41, 3}}}}}};
  return contents;
}

TEST(SoundFontBank, SelectionsChangeOnlyTheirChannelAndOnlyWithAProgram) {
  auto bank = Loaded(SoundFontFile(ThreePresets()));
  auto counts = [&bank] {
    std::vector<std::size_t> zones;
    for (int channel = 0; channel < Bank::kChannels; ++channel)
      zones.push_back(bank->ZoneCount(channel));
    return zones;
  };
  auto zonesOn = [](std::initializer_list<std::pair<int, std::size_t>> channels) {
    std::vector<std::size_t> zones(Bank::kChannels, 0);
    for (const auto& [channel, count] : channels) zones[channel] = count;
    return zones;
  };
  bank->SetChannelBank(2, 0);  // no program yet: no zones
  EXPECT_EQ(counts(), zonesOn({}));
  for (const int channel : {0, 3, 5}) Select(*bank, channel, 0, 0);
  EXPECT_EQ(counts(), zonesOn({{0, 2}, {3, 2}, {5, 2}}));
  bank->SetChannelProgram(3, 1);  // one ROM zone; the others keep theirs
  EXPECT_EQ(counts(), zonesOn({{0, 2}, {3, 1}, {5, 2}}));
  EXPECT_EQ(bank->ZoneAt(3, 0)[0], 3) << "word 0 is the channel";
  bank->SetChannelProgram(3, -1);
  EXPECT_EQ(counts(), zonesOn({{0, 2}, {5, 2}}));
  bank->SetChannelBank(5, 128);  // has a program: the drum bank's preset
  EXPECT_EQ(counts(), zonesOn({{0, 2}, {5, 1}}));
  EXPECT_EQ(bank->Channel(5).bank, 128);
  EXPECT_EQ(bank->Channel(5).program, 0);
}

TEST(SoundFontBank, PresetsAreFoundByBankAndNumberWithTheirStates) {
  auto bank = Loaded(SoundFontFile(ThreePresets()));
  EXPECT_EQ(bank->GetPresetState(0, 0), State::playable);
  EXPECT_EQ(bank->GetPresetState(0, 1), State::romOnly);
  EXPECT_EQ(bank->GetPresetState(0, 2), State::empty);
  EXPECT_EQ(bank->GetPresetState(0, 3), State::empty);  // no such preset
  EXPECT_FALSE(bank->BankHasNoRamSamples(0));
  EXPECT_FALSE(bank->BankHasNoRamSamples(128));
  EXPECT_TRUE(bank->BankHasNoRamSamples(1));
  EXPECT_EQ(bank->GetPresetName(3, 5), u"TwentyCharactersLong");
  EXPECT_EQ(bank->GetPresetName(0, 0), u"Piano");
  EXPECT_EQ(bank->GetPresetName(7, 7), u"");
  // The terminal record ("EOP", bank 0, preset 0) is never a preset.
  Sf2Contents contents = ThreePresets();
  contents.presets.erase(contents.presets.begin());
  EXPECT_EQ(Loaded(SoundFontFile(contents))->FindPreset(0, 0), nullptr);
}

TEST(SoundFontBank, OnlyARiffSoundFontFormLoads) {
  Bank bank;
  EXPECT_TRUE(bank.Load(Riff("WAVE", {})));
  EXPECT_TRUE(bank.Load(List("sfbk", {})));
  EXPECT_TRUE(bank.Load({}));
  Bank empty;
  EXPECT_FALSE(empty.Load(Riff("sfbk", {})));
  Select(empty, 0, 0, 0);
  EXPECT_FALSE(empty.FindZone(0, 60, 100));
}

// Every damaged form loads without a read out of bounds (ASan), selects and looks up zones, and
// whatever zone it finds names no sample the bank cannot give.
void SelectEverything(Bank& bank) {
  for (int program = -1; program < 6; ++program)
    for (const int b : {0, 3, 128}) {
      bank.SetChannelBank(0, b);
      bank.SetChannelProgram(0, program);
      for (const int key : {0, 60, 127})
        if (const auto z = bank.FindZone(0, key, 100))
          (void)bank.GetSampleHeader(Gen(*z, Bank::kSampleId));
      (void)bank.GetPresetState(b, program);
      (void)bank.BankHasNoRamSamples(b);
      (void)bank.GetPresetName(b, program);
    }
}

TEST(SoundFontBank, DamagedFilesLoadAndPlayNothingTheyDoNotHold) {
  const Sf2Contents contents = ThreePresets();
  const Sf2Chunks good = SoundFontChunks(contents);
  auto poke16 = [](RiffBytes& bytes, std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  std::vector<std::pair<std::string, RiffBytes>> files;
  for (int t = 0; t < 9; ++t)
    files.push_back(
        {"without table " + std::to_string(t), SoundFontFile(good, 0x1FF & ~(1u << t))});
  Sf2Chunks c = good;
  c.smpl.clear();
  files.push_back({"no smpl", SoundFontFile(c)});
  c = good;
  poke16(c.pbag, 0, 60000);  // a preset zone's generators past the table
  poke16(c.ibag, 4, 60000);  // an instrument zone's generators past the table
  files.push_back({"generator indices past the end", SoundFontFile(c)});
  c = good;
  poke16(c.phdr, 24, 40);  // the first preset's zones start past the bags
  poke16(c.inst, 20, 3);   // the first instrument's zones end before they start
  files.push_back({"bag indices past the end and decreasing", SoundFontFile(c)});
  c = good;
  poke16(c.pgen, 2, 60000);  // the instrument of preset 0
  poke16(c.igen, 2, 60000);  // the sample of instrument 0
  poke16(c.igen, 10, 2);     // the sample "EOS"
  files.push_back({"instrument and sample ids past the end", SoundFontFile(c)});
  c = good;
  for (RiffBytes* t : {&c.phdr, &c.pbag, &c.pgen, &c.inst, &c.ibag, &c.igen, &c.shdr})
    t->resize(t->size() + 3, 0xFF);
  files.push_back({"sizes not a multiple of the record", SoundFontFile(c)});
  for (auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    Bank bank;
    EXPECT_FALSE(bank.Load(bytes));
    SelectEverything(bank);
    for (std::size_t z = 0; z < bank.ZoneCount(0); ++z)
      EXPECT_NE(bank.GetSampleHeader(Gen(bank.ZoneAt(0, z), Bank::kSampleId)), nullptr);
  }
  // Truncated at every byte: each chunk ends short somewhere along the way.
  const RiffBytes whole = SoundFontFile(good);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    Bank bank;
    if (!bank.Load(std::span(whole.data(), n))) SelectEverything(bank);
  }
}

// The instrument generators the players read are held to the standard's ranges and counted;
// amounts inside them and generators the players do not read stay as stored.
TEST(SoundFontBank, GeneratorsThePlayersReadAreHeldToTheStandardsRanges) {
  struct Case {
    std::uint16_t op;
    std::int16_t amount, held;
  };
  const Case cases[] = {{34, -32768, -12000}, {36, 32767, 8000}, {38, 9000, 8000},
                        {37, -1, 0},          {37, 1441, 1440},  {51, 121, 120},
                        {52, -100, -99},      {56, 32767, 1200}, {56, -1, 0},
                        {58, -32768, -1},     {58, 128, 127},    {58, 60, 60},
                        {37, 1440, 1440},     {8, 32767, 32767}, {0, -32768, -32768}};
  std::size_t outside = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " " << c.amount);
    Sf2Contents contents;
    contents.samples = {Tiny()};
    contents.instruments = {{"I", {{{{c.op, c.amount}, {53, 0}}}}}};
    contents.presets = {{"P", 0, 0, {{{{41, 0}}}}}};
    auto bank = Loaded(SoundFontFile(contents));
    Select(*bank, 0, 0, 0);
    const auto zone = bank->FindZone(0, 60, 100);
    ASSERT_TRUE(zone);
    EXPECT_EQ(Gen(*zone, c.op), c.held);
    EXPECT_EQ(bank->LimitedGenerators(), c.amount != c.held ? 1u : 0u);
    outside += c.amount != c.held;
  }
  EXPECT_EQ(outside, 11u);
}

// From a disk file the bank holds what the same bytes give, also from a file cut in half (its
// chunks claiming more than it holds); a file over the cap is refused unread.
TEST(SoundFontBank, AFileLoadsAsItsBytesDo) {
  const TempFolder folder;
  const RiffBytes whole = SoundFontFile(ThreePresets());
  const RiffBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  for (const RiffBytes* bytes : {&whole, &cut}) {
    const std::filesystem::path file = folder / "bank.sf2";
    WriteFileBytes(file, *bytes);
    Bank fromFile, fromBytes;
    ASSERT_FALSE(fromFile.LoadFile(file));
    ASSERT_FALSE(fromBytes.Load(*bytes));
    EXPECT_TRUE(std::ranges::equal(fromFile.Samples(), fromBytes.Samples()));
    EXPECT_EQ(fromFile.Presets().size(), fromBytes.Presets().size());
    for (const int program : {0, 1, 2}) {
      Select(fromFile, 0, 0, program);
      Select(fromBytes, 0, 0, program);
      EXPECT_EQ(fromFile.FindZone(0, 60, 100), fromBytes.FindZone(0, 60, 100));
    }
  }
  WriteSparseSoundFont(folder / "big.sf2", 2092, Bank::kMaxFileBytes + 2);
  Bank big;
  EXPECT_TRUE(big.LoadFile(folder / "big.sf2"));
  EXPECT_TRUE(Bank().LoadFile(folder / "missing.sf2"));
}

// Tables whose spans overlap cost work in proportion to the file, not to the spans they claim;
// the zones they still hold in order play, and every selection is a prepared table.
TEST(SoundFontBank, OverlappingTablesResolveInWorkLinearInTheFileSize) {
  for (const std::size_t size : {std::size_t{64} << 10, std::size_t{512} << 10}) {
    SCOPED_TRACE(size);
    const RiffBytes bytes = OverlappingSoundFont(size);
    auto bank = Loaded(bytes);
    EXPECT_LE(bank->ResolveSteps(), bytes.size() / 2);
    EXPECT_GE(bank->ResolveSteps(), bytes.size() / 16) << "the tables were walked";
    Select(*bank, 0, 0, 0);
    const auto zone = bank->FindZone(0, 60, 100);
    ASSERT_TRUE(zone);
    EXPECT_EQ(Gen(*zone, Bank::kSampleId), 0);
    EXPECT_LE(bank->ZoneCount(0), std::size_t{Bank::kMaxZonesPerChannel});
    EXPECT_EQ(bank->GetPresetState(0, 0), State::playable);
    EXPECT_FALSE(bank->BankHasNoRamSamples(0));
  }
}

// The General MIDI bank Debian ships: banks, programs and zones of a few presets as read here.
TEST(SoundFontBank, TheDebianGeneralMidiBankListsItsPresetsAndZones) {
  const std::filesystem::path file = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
  std::ifstream in(file, std::ios::binary);
  const RiffBytes bytes{std::istreambuf_iterator<char>(in), {}};
  auto bank = Loaded(bytes);
  std::set<int> banks;
  for (std::size_t p = 0; p + 1 < bank->Presets().size(); ++p)
    banks.insert(bank->Presets()[p].bank);
  EXPECT_TRUE(banks.count(0) && banks.count(128));
  for (const int program : {0, 40, 73}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(bank->GetPresetState(0, program), State::playable);
    EXPECT_FALSE(bank->GetPresetName(0, program).empty());
    Select(*bank, 0, 0, program);
    std::set<int> keys;
    for (int key = 0; key < 128; ++key)
      if (const auto z = bank->FindZone(0, key, 100)) {
        const Bank::SampleHeader* s = bank->GetSampleHeader(Gen(*z, Bank::kSampleId));
        ASSERT_NE(s, nullptr);
        EXPECT_LT(s->start, s->end);
        EXPECT_LE(s->end, bank->Samples().size());
        EXPECT_FALSE(s->type & Bank::kRomSample);
        keys.insert(key);
      }
    EXPECT_GT(keys.size(), 60u) << "most keys have a zone";
  }
  EXPECT_FALSE(bank->BankHasNoRamSamples(128));
  bank->SetChannelBank(9, 128);
  bank->SetChannelProgram(9, 0);
  EXPECT_TRUE(bank->FindZone(9, 36, 100));  // the standard kit's bass drum
}

}  // namespace sf_bank_test
}  // namespace
}  // namespace quillon::test
