// Writes the seed files of fuzz_resource_block into the folder given as the only argument.

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/ResourceImages.h"

namespace quillon::test {

bool WriteResourceBlockSeeds(const std::filesystem::path& folder) {
  SaveSeed(folder, "sample", ImageWithResources(64, SampleResources()));
  SaveSeed(folder, "empty-block", ImageWithResources(16, {}));
  SaveSeed(folder, "one-entry", ImageWithResources(0, {{"QN1", 165, {1, 2, 3, 4}}}));
  return true;
}

}  // namespace quillon::test
