#pragma once
// Every file the system opens, reads or looks for goes through here, so the rest of the code
// holds no stream types and the rules for names that come from project data live in one place:
// `\` is a separator like `/`; a name written into or opened from the data folder is reduced to
// its last component; a file named by project data that is not found is looked for once more in
// the same folder under a name that differs only in ASCII case (projects come from a file system
// that ignores case).
// A file is written through a name only when that name holds a regular file or nothing: a link,
// a folder or a device planted in its place is refused, so nothing outside the folder changes.
// Any thread but the audio thread (these calls touch the disk), except while a host renders
// offline; one File is used by one thread at a time, but ReadAt may run beside the other calls.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::platform {

enum class FileMode {
  read,  // an existing file, from its start
  // A new file in place of the name: written into an exclusive temporary file beside it and
  // renamed over the name at Close, so a reader never sees it half written.
  createWrite,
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
  // A file opened with createWrite takes its name here; false when it could not (the name was
  // taken by a link or a folder meanwhile, or the disk failed), and then nothing replaced it.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::filesystem::path& Path() const { return path_; }

  // Bytes read (fewer at the end of the file, 0 when closed).
  std::int64_t Read(void* data, std::int64_t count);
  // False when not every byte was written.
  bool Write(const void* data, std::int64_t count);
  bool Seek(std::int64_t offset);
  // Bytes read from `offset` on, without moving the position Read and Seek use.
  std::int64_t ReadAt(std::int64_t offset, void* data, std::int64_t count) const;
  // The length in bytes; -1 when closed.
  std::int64_t Size() const;

 private:
  std::FILE* file_ = nullptr;
  int fd_ = -1;
  std::filesystem::path path_;
  std::filesystem::path partial_;  // the temporary file of createWrite until Close
};

// True when `path` may be written: it names a regular file or nothing, not a link, a folder or
// anything else.
bool IsWritableName(const std::filesystem::path& path);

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
