#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. For tests that need real files.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quillon::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes the bytes as the whole file (seed corpora, fixtures).
void WriteFileBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

}  // namespace quillon::test
