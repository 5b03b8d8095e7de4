// Seeds of fuzz_tuning_sysex: a single-note change, a bank single-note change and bulk and
// key-based dumps, laid out as the tuning standard defines them.

#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/TuningMessages.h"

namespace quillon::test {

bool WriteTuningSysexSeeds(const std::filesystem::path& folder) {
  SaveSeed(folder, "single-note",
           std::vector<std::uint8_t>{0xF0, 0x7F, 0x00, 0x08, 0x02, 0x00, 0x02, 60, 61, 0x10, 0x00,
                                     64, 64, 0x7F, 0x7F, 0xF7});
  SaveSeed(folder, "bank-single-note",
           std::vector<std::uint8_t>{0xF0, 0x7F, 0x00, 0x08, 0x07, 0x01, 0x00, 0x01, 69, 69, 0x00,
                                     0x00, 0xF7});
  SaveSeed(folder, "bulk-dump", ReversedTuningDump(0x01, 22));
  SaveSeed(folder, "key-based-dump", ReversedTuningDump(0x04, 23));
  return true;
}

}  // namespace quillon::test
