#pragma once
// Every file the system opens, reads or looks for goes through here, so the rest of the code
// holds no stream types and the rules for names that come from project data live in one place:
// `\` is a separator like `/`; a name written into or opened from the data folder is reduced to
// its last component; a file named by project data that is not found is looked for once more in
// the same folder under a name that differs only in ASCII case (projects come from a file system
// that ignores case).
// Any thread but the audio thread (these calls touch the disk); one File is used by one thread at
// a time.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::platform {

enum class FileMode {
  read,         // an existing file, from its start
  createWrite,  // created, or emptied when it exists
};

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Closes what was open first. On failure the file keeps the path and stays closed.
  bool Open(const std::filesystem::path& path, FileMode mode);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::filesystem::path& Path() const { return path_; }

  // Bytes read (fewer at the end of the file, 0 when closed).
  std::int64_t Read(void* data, std::int64_t count);
  // False when not every byte was written.
  bool Write(const void* data, std::int64_t count);
  bool Seek(std::int64_t offset);
  // The length in bytes; -1 when closed.
  std::int64_t Size() const;

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
};

// True for a regular file that opens for reading.
bool FileExists(const std::filesystem::path& path);

// The path when it names an existing entry; else the single entry of the same folder whose name
// differs from it only in ASCII case (the first in name order when several do); else nullopt.
std::optional<std::filesystem::path> FindIgnoringCase(const std::filesystem::path& path);

// A path from project data (UTF-16, `\` or `/` separators) as a native path.
std::filesystem::path NativePath(std::u16string_view path);

// A name from project data reduced to its last component: the text after the last separator of
// either kind; "" when that is empty, "." or "..", so nothing absolute or outside a folder
// remains.
std::u16string LastPathComponent(std::u16string_view name);

}  // namespace quillon::platform
