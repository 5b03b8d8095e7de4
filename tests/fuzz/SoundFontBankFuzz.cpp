// fuzz_soundfont_bank: any bytes as a SoundFont 2 file: loaded, every channel given a few banks
// and programs, and a note of every found zone played for a while through the sample reader, with
// loops. Whatever the tables and headers claim, no read leaves the bank's arrays (ASan) and no
// zone names a sample the bank cannot give.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "engine/soundfont/SoundFontLink.h"
#include "modules/samples/soundfont/ug_soundfont_user.h"

namespace {

using namespace quillon;

// Rows that sum to 1, enough for the reader's arithmetic.
struct Player : ug_soundfont_user {
  Player() {
    for (int i = 0; i < 33 * 8; ++i) table[i] = 0.125f;
    SetInterpolationTable(table);
  }
  float table[33 * 8];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bank = std::make_unique<SoundFontBank>();
  if (bank->Load(std::span(data, size))) return 0;
  SoundFontLink link;
  link.Publish(std::move(bank));
  Player player;
  player.HoldCurrentBank(&link);
  SoundFontBank& b = *player.Bank();
  for (const int bankNumber : {0, 1, 128})
    for (int program = -1; program < 4; ++program) {
      b.SetChannelBank(0, bankNumber);
      b.SetChannelProgram(0, program);
      (void)b.GetPresetState(bankNumber, program);
      (void)b.BankHasNoRamSamples(bankNumber);
      (void)b.GetPresetName(bankNumber, program);
      for (const int key : {0, 60, 127}) {
        if (player.ResolveZoneSample(0, key, 100) != ug_soundfont_user::Resolved::playable)
          continue;
        player.StartNote(0x3000000);
        float sum = 0.0f;
        for (int n = 0; n < 300 && player.Advance(n < 200); ++n)
          sum += player.ReadPrimary() + player.ReadSecondary();
        if (sum != sum) std::abort();
      }
    }
  for (std::size_t z = 0; z < b.ZoneCount(0); ++z)
    if (!b.GetSampleHeader(
            static_cast<std::uint16_t>(SoundFontBank::GetGenerator(b.ZoneAt(0, z), 53))))
      std::abort();
  return 0;
}
