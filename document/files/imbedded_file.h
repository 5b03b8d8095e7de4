#pragma once
// A file carried inside the project archive: its name as stored (a short name or a path) and its
// bytes. Read as "imbedded_file", schema 1: wide name, int32 length, the bytes. The application
// writes module libraries out with WriteIfOutdated and keeps media files in memory.
// GUI thread (the project loads there).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive/CArchive.h"
#include "platform/archive/CObject.h"
#include "platform/files/ReplaceFile.h"

namespace quillon {

class imbedded_file : public platform::CObject {
  QUILLON_DECLARE_DYNAMIC(imbedded_file)
 public:
  // The application's file-name resolution: (name, extension) -> full path.
  using FilenameResolver =
      std::function<std::u16string(const std::u16string& name, const std::u16string& extension)>;

  imbedded_file() = default;
  imbedded_file(std::u16string name, std::vector<std::uint8_t> data)
      : name_(std::move(name)), data_(std::move(data)) {}
  // A file read from disk: `path` (or the name when the path is empty), resolved for any file
  // type, read whole. A file that does not open shows "Can't find/open imbeded file: " and the
  // unresolved path, and leaves the object without bytes. An empty name reads nothing.
  imbedded_file(const FilenameResolver& resolve, std::u16string name, const std::u16string& path);

  // Load only; a negative length or a short block raises the archive's error.
  void Serialize(platform::CArchive& ar) override;

  const std::u16string& Name() const { return name_; }
  const std::vector<std::uint8_t>& Data() const { return data_; }
  // The name it is written under: the last component of the stored name ("\" and "/" both
  // separate); empty when that is empty, "." or "..", which would not name a file in the folder.
  std::u16string TargetName() const;

  // Writes the bytes into `folder` under TargetName(), unless a file there (found ignoring ASCII
  // case) is at least as new as `referenceTime` (nanoseconds since the epoch,
  // platform/files/ModulePath.h). The file is replaced whole (platform/files/ReplaceFile.h), so a
  // reader never sees half of it. Answers the target path, or empty when there is no target name,
  // the name is taken by a link or by something that is not a file (refused: a link planted in
  // the folder would lead outside it), or the target cannot be written; `failure` then says why.
  std::filesystem::path WriteIfOutdated(const std::filesystem::path& folder,
                                        std::uint64_t referenceTime,
                                        platform::ReplaceResult* failure = nullptr) const;

 private:
  std::u16string name_;
  std::vector<std::uint8_t> data_;
};

}  // namespace quillon
