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
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::platform {

enum class FileMode {
  read,  // an existing regular file, from its start
  // A new file in place of the name: written into an exclusive temporary file beside it
  // (PartialFile.h) and renamed over the name at Close only when every write reached it, so a
  // reader never sees it half written and a failed write never replaces the file there. A link or
  // a folder at the name is refused, at Open and at Close.
  createWrite,
  // As createWrite, but any entry at the name except a folder is replaced: a link itself, never
  // what it points to.
  replace,
  // The regular file at the name (made when missing), written at its end: each Write goes in
  // whole or is taken back. Refused for anything but a regular file with one name (a hard link
  // would write into a file elsewhere).
  append,
  // An existing regular file of this user with one name that no writer holds (a writer's
  // temporary file is locked), read and changed in place; locked while open.
  update,
};

// What a createWrite file replaced at its name when Close renamed it there.
struct ReplacedFile {
  std::int64_t bytes = 0;
  std::int64_t writtenSeconds = 0;  // its last change, in seconds since 1970 (UTC)
  bool changedSinceOpen = false;    // another writer put it there while this file was written
};

// What becomes of a createWrite file that cannot take its name at Close.
enum class Unnamed {
  remove,
  // Kept beside the name under the first free "<stem> (recovered)<extension>" (PartialFile.h),
  // or under its temporary name when none is free or it could not be flushed to the disk (a name
  // of its own would say it is there); Path() then tells where.
  keepRecovered,
  // Kept under its temporary name, for the next start's recovery (Leftovers.h) to make whole;
  // Path() then tells where.
  keepHidden,
};

// What went from under a file being written (File::Removed).
enum class FileRemoval {
  none,
  file,    // the file itself was removed
  folder,  // its folder was removed with it
  // Its folder is no longer where it was, but the file still has its name in it: the folder was
  // moved, or its file system went away.
  movedAway,
};

// One open file, read and written through the system's calls without a buffer of ours: what a
// Write answered true for is in the file, and a crash of the process no longer loses it.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Closes what was open first. On failure the file keeps the path and stays closed; errno tells
  // why.
  bool Open(const std::filesystem::path& path, FileMode mode);
  // A createWrite or replace file takes its name here (flushed to the disk first), when no write
  // failed; false when it could not (a write failed, the name was taken by a link or a folder
  // meanwhile, or the disk failed), and then nothing replaced the file at the name.
  bool Close(Unnamed unnamed = Unnamed::remove);
  // A createWrite or replace file, or an update of a file under a partial mark, takes the mark of
  // a file its writer has whole (PartialFile.h) before its last bytes go in, so that a crash from
  // here on leaves a file its recovery knows as finished; true too when it has that mark already.
  // False when it could not, or carries neither mark: it then stays where it is, and counts as
  // failed (Failed(), Error()), so that it never takes its name with its last bytes under the
  // partial mark.
  bool MarkWhole();
  // The file at the name now counts as the one there at Open (Replaced() tells it as the earlier
  // file there): a writer of ours named it meanwhile, an earlier take that ended after this began.
  void TakeNameAsFound();
  // What became of a createWrite or replace file's place while it was written (FileRemoval).
  FileRemoval Removed() const;
  // A createWrite or replace file closed without taking its name (flushed to the disk first): it
  // stays under its temporary name, Path() then, for the next start's recovery (Leftovers.h).
  // False when the flush failed: what it holds may not be on the disk.
  bool CloseHidden();
  // The file's name on the disk (its temporary one until Close) carries a whole mark.
  bool IsMarkedWhole() const;
  bool IsOpen() const { return fd_ >= 0; }
  const std::filesystem::path& Path() const { return path_; }
  // A write, seek or permission change failed since Open; Error() is its errno.
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }
  // After a Close that renamed over a file: that file.
  const std::optional<ReplacedFile>& Replaced() const { return replaced_; }

  // Bytes read (fewer at the end of the file, 0 when closed).
  std::int64_t Read(void* data, std::int64_t count);
  // False when not every byte was written.
  bool Write(const void* data, std::int64_t count);
  // Bytes written at `offset`, not moving the position Read, Write and Seek use.
  bool WriteAt(std::int64_t offset, const void* data, std::int64_t count);
  bool Seek(std::int64_t offset);
  // Bytes read from `offset` on, without moving the position Read and Seek use.
  std::int64_t ReadAt(std::int64_t offset, void* data, std::int64_t count) const;
  bool Truncate(std::int64_t size);
  // What was written reaches the disk; a new file's first Sync flushes its name in the folder too,
  // where the file system can (a folder whose fsync is not supported is no failure). A failure
  // counts as a failed write (Failed(), Error()). Nothing written since the last one: no fsync.
  bool Sync();
  // Sync's two halves, for a writer that must not wait for both back to back: the data alone,
  // then the new name's entry in its folder (once; true when there is none to flush).
  bool SyncData();
  bool SyncName();
  bool NameSynced() const { return partial_.empty() || nameSynced_; }
  // The permission bits a createWrite or replace file takes its name with (0644 unless set).
  bool SetPermissions(std::filesystem::perms permissions);
  // The length in bytes; -1 when closed.
  std::int64_t Size() const;

 private:
  bool OpenCreated(const std::filesystem::path& path);
  bool OpenExisting(const std::filesystem::path& path, FileMode mode);
  bool TakeName();
  bool Failing(bool ok);

  int fd_ = -1;
  FileMode mode_ = FileMode::read;
  int error_ = 0;
  bool nameSynced_ = false;  // the temporary file's name reached the disk
  bool unsynced_ = false;    // written to since Open or the last good fsync
  std::filesystem::path path_;
  std::filesystem::path partial_;  // the temporary file of createWrite and replace until Close
  struct Identity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t changed = 0;  // nanoseconds
  };
  std::optional<Identity> before_;  // the file at the name at Open
  std::optional<Identity> folder_;  // the folder that held the name at Open
  std::optional<ReplacedFile> replaced_;
};

// The folder that holds `path`: its parent, or "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& path);

// True when `path` may be written: it names a regular file or nothing, not a link, a folder or
// anything else.
bool IsWritableName(const std::filesystem::path& path);

// The number of names the open file `fd` has, asked of the file system itself: a FUSE file system
// that reaches one file by several names may answer from a cache that still counts a name just
// removed. Where statx is refused, the count fstat gives; -1 when neither tells.
long FreshLinkCount(int fd);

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
