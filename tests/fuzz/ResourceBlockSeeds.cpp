// Writes the seed files of fuzz_resource_block into the folder given as the only argument.

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/ResourceImages.h"

int main(int argc, char** argv) {
  using namespace quillon::test;
  const auto folder = SeedFolder(argc, argv);
  if (folder.empty()) return 2;
  SaveSeed(folder, "sample", ImageWithResources(64, SampleResources()));
  SaveSeed(folder, "empty-block", ImageWithResources(16, {}));
  SaveSeed(folder, "one-entry", ImageWithResources(0, {{"QN1", 165, {1, 2, 3, 4}}}));
  return 0;
}
