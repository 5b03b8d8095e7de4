#pragma once
// What every seed writer of the fuzz targets shares: the folder argument and saving one file.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace quillon::test {

inline void SaveSeed(const std::filesystem::path& folder, const std::string& name,
                     std::span<const std::uint8_t> bytes) {
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline void SaveSeed(const std::filesystem::path& folder, const std::string& name,
                     std::string_view text) {
  SaveSeed(folder, name,
           std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The seed folder from the command line, created; empty (after a usage line) when missing.
inline std::filesystem::path SeedFolder(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "seeds");
    return {};
  }
  std::filesystem::create_directories(argv[1]);
  return argv[1];
}

}  // namespace quillon::test
