// Writes the seed files of fuzz_resource_block into the folder given as the only argument.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/ResourceImages.h"

namespace {

void Write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  using quillon::test::ImageWithResources;
  Write(folder / "sample", ImageWithResources(64, quillon::test::SampleResources()));
  Write(folder / "empty-block", ImageWithResources(16, {}));
  Write(folder / "one-entry", ImageWithResources(0, {{"QN1", 165, {1, 2, 3, 4}}}));
  return 0;
}
