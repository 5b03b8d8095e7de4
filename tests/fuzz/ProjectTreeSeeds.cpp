// Writes the seed files of fuzz_project_tree into the folder given as the only argument: a sound
// project and each damaged project of the document tests, each after its int32 file version.

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/archive/LoadingFileVersion.h"
#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/DamagedProjects.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<std::uint8_t> WithVersion(std::vector<std::uint8_t> tree) {
  std::vector<std::uint8_t> bytes(4);
  const std::int32_t version = quillon::kCurrentFileVersion;
  std::memcpy(bytes.data(), &version, 4);
  bytes.insert(bytes.end(), tree.begin(), tree.end());
  return bytes;
}

}  // namespace

namespace quillon::test {

bool WriteProjectTreeSeeds(const std::filesystem::path& folder) {
  WriteFileBytes(folder / "sound-chain", WithVersion(SoundChainProject()));
  int n = 0;
  for (const DamagedProject& damaged : DamagedProjects())
    WriteFileBytes(folder / ("damaged-" + std::to_string(n++)), WithVersion(damaged.write()));
  return true;
}

}  // namespace quillon::test
