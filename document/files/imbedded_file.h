#pragma once
// A file carried inside the project archive: its name as stored (a short name or a path) and its
// bytes. Read as "imbedded_file", schema 1: wide name, int32 length, the bytes. The application
// writes module libraries out with WriteIfOutdated and keeps media files in memory.
// GUI thread (the project loads there).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/archive/CArchive.h"
#include "platform/archive/CObject.h"

namespace quillon {

class imbedded_file : public platform::CObject {
  QUILLON_DECLARE_DYNAMIC(imbedded_file)
 public:
  imbedded_file() = default;
  imbedded_file(std::u16string name, std::vector<std::uint8_t> data) : name_(std::move(name)), data_(std::move(data)) {}

  // Load only; a negative length or a short block raises the archive's error.
  void Serialize(platform::CArchive& ar) override;

  const std::u16string& Name() const { return name_; }
  const std::vector<std::uint8_t>& Data() const { return data_; }

  // Writes the bytes to `folder` under the last component of the name ("\" and "/" both
  // separate), unless a file there is at least as new as `referenceTime` (nanoseconds since the
  // epoch, platform/files/ModulePath.h). Answers the target path, or empty when the name has no
  // usable last component or the target cannot be written.
  std::filesystem::path WriteIfOutdated(const std::filesystem::path& folder, std::uint64_t referenceTime) const;

 private:
  std::u16string name_;
  std::vector<std::uint8_t> data_;
};

}  // namespace quillon
