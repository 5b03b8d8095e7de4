#include "platform/files/Files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/files/PartialFile.h"
#include "platform/files/RenameNoReplace.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

// The one loop under every transfer: `call(done)` moves bytes from `done` on; a short or
// interrupted call is followed by another, until `count` bytes moved, the end of the file or an
// error (errno tells it). Answers the bytes moved.
template <typename Call>
std::int64_t Transfer(std::int64_t count, Call call) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = call(done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

// An answer of a file system whose folders have no fsync (a FUSE file system without fsyncdir, a
// virtual machine's shared folder), or of a folder that cannot be opened for one: the entry is as
// safe as that file system makes it, and nothing failed.
bool FolderSyncUnsupported(int error) {
  // ENOTSUP is EOPNOTSUPP on Linux.
  return error == EINVAL || error == EOPNOTSUPP || error == EBADF || error == EACCES;
}

// The folder's entry of a new file or a rename reaches the disk with it; false with errno set
// when the disk failed to take it.
bool SyncFolder(const std::filesystem::path& file) {
  const int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  const int error = errno;
  if (fd >= 0) ::close(fd);
  errno = error;
  return synced || FolderSyncUnsupported(error);
}

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t ReadFully(int fd, void* data, std::int64_t count, std::int64_t offset) {
  auto* bytes = static_cast<char*>(data);
  return Transfer(count, [&](std::int64_t done) {
    const auto size = static_cast<std::size_t>(count - done);
    return offset < 0 ? ::read(fd, bytes + done, size)
                      : ::pread(fd, bytes + done, size, offset + done);
  });
}

std::int64_t WriteFully(int fd, const void* data, std::int64_t count, std::int64_t offset) {
  const auto* bytes = static_cast<const char*>(data);
  return Transfer(count, [&](std::int64_t done) {
    const auto size = static_cast<std::size_t>(count - done);
    return offset < 0 ? ::write(fd, bytes + done, size)
                      : ::pwrite(fd, bytes + done, size, offset + done);
  });
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    mode_ = other.mode_;
    error_ = std::exchange(other.error_, 0);
    nameSynced_ = std::exchange(other.nameSynced_, false);
    unsynced_ = std::exchange(other.unsynced_, false);
    path_ = std::move(other.path_);
    partial_ = std::exchange(other.partial_, {});
    before_ = std::exchange(other.before_, std::nullopt);
    folder_ = std::exchange(other.folder_, std::nullopt);
    replaced_ = std::exchange(other.replaced_, std::nullopt);
  }
  return *this;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

bool IsWritableName(const std::filesystem::path& path) {
  std::error_code error;
  const auto type = std::filesystem::symlink_status(path, error).type();
  return type == std::filesystem::file_type::regular ||
         type == std::filesystem::file_type::not_found;
}

bool File::Open(const std::filesystem::path& path, FileMode mode) {
  Close();
  path_ = path;
  mode_ = mode;
  error_ = 0;
  nameSynced_ = false;
  // A file opened to write may hold what an earlier writer left unflushed.
  unsynced_ = mode != FileMode::read;
  replaced_.reset();
  return mode == FileMode::createWrite || mode == FileMode::replace ? OpenCreated(path)
                                                                    : OpenExisting(path, mode);
}

bool File::OpenCreated(const std::filesystem::path& path) {
  struct stat named, folder;
  before_.reset();
  folder_.reset();
  const bool found = ::lstat(path.c_str(), &named) == 0;
  // A name the folder cannot hold tells so (ENAMETOOLONG).
  if (!found && errno != ENOENT) return false;
  if (found) before_ = Identity{named.st_dev, named.st_ino, Nanoseconds(named.st_mtim)};
  if (mode_ == FileMode::createWrite && found && !S_ISREG(named.st_mode)) {
    errno = EEXIST;
    return false;
  }
  const PartialFile partial = CreateBeside(path);
  if (partial.fd < 0) return false;
  if (::lstat(FolderOf(path).c_str(), &folder) == 0)
    folder_ = Identity{folder.st_dev, folder.st_ino, Nanoseconds(folder.st_mtim)};
  fd_ = partial.fd;
  partial_ = partial.path;
  ::fchmod(fd_, 0644);
  return true;
}

bool File::OpenExisting(const std::filesystem::path& path, FileMode mode) {
  // O_NONBLOCK: opening a FIFO does not wait for its other end; O_NOFOLLOW: what is written is
  // never reached through a link.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (mode == FileMode::read) flags |= O_RDONLY;
  if (mode == FileMode::append) flags |= O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW;
  if (mode == FileMode::update) flags |= O_RDWR | O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return false;
  struct stat held, named;
  // A folder opens for reading on Linux: only a regular file is a file here.
  bool usable = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode);
  if (usable && mode != FileMode::read) usable = FreshLinkCount(fd) == 1;
  if (usable && mode == FileMode::update)
    usable = held.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
             ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
             named.st_dev == held.st_dev;
  if (!usable) {
    ::close(fd);
    errno = EINVAL;
    return false;
  }
  fd_ = fd;
  return true;
}

bool File::Close(Unnamed unnamed) {
  if (fd_ < 0) return true;
  bool kept = true;
  if (!partial_.empty()) {
    // Nothing takes a name that tells where it is before it is on the disk.
    const bool synced = Sync();
    kept = synced && TakeName();
    if (kept) {
      SyncFolder(path_);
    } else if (unnamed == Unnamed::remove) {
      ::unlink(partial_.c_str());
    } else if (unnamed == Unnamed::keepHidden || !synced) {
      path_ = partial_;
    } else {
      const std::filesystem::path recovered = KeepRecovered(partial_, path_);
      path_ = recovered.empty() ? partial_ : recovered;
      SyncFolder(path_);
    }
    partial_.clear();
  }
  // Renamed before the close, while the lock still says a writer holds it.
  kept = ::close(fd_) == 0 && kept;
  fd_ = -1;
  return kept;
}

void File::TakeNameAsFound() {
  struct stat named;
  before_.reset();
  if (::lstat(path_.c_str(), &named) == 0)
    before_ = Identity{named.st_dev, named.st_ino, Nanoseconds(named.st_mtim)};
}

bool File::MarkWhole() {
  if (fd_ < 0 || (partial_.empty() && mode_ != FileMode::update)) return false;
  std::filesystem::path& current = partial_.empty() ? path_ : partial_;
  if (HasWholeMark(current.filename().string())) return true;
  const std::filesystem::path whole = WholeNameOf(current);
  if (whole.empty()) {
    errno = EINVAL;
    return Failing(false);
  }
  // Still locked while renamed: no cleaner takes it meanwhile.
  if (!RenameNoReplace(current, whole)) return Failing(false);
  current = whole;
  return true;
}

FileRemoval File::Removed() const {
  struct stat folder, held;
  if (fd_ < 0 || !folder_) return FileRemoval::none;
  // A file whose file system went away may not answer: it is not known to be gone.
  const bool fileGone = ::fstat(fd_, &held) == 0 && held.st_nlink == 0;
  const bool folderGone = ::lstat(FolderOf(path_).c_str(), &folder) != 0 ||
                          folder.st_dev != folder_->device || folder.st_ino != folder_->inode;
  if (folderGone) return fileGone ? FileRemoval::folder : FileRemoval::movedAway;
  return fileGone ? FileRemoval::file : FileRemoval::none;
}

bool File::CloseHidden() {
  if (fd_ < 0 || partial_.empty()) return false;
  const bool synced = Sync();
  path_ = std::exchange(partial_, {});
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return synced && closed;
}

bool File::IsMarkedWhole() const {
  return fd_ >= 0 && HasWholeMark((partial_.empty() ? path_ : partial_).filename().string());
}

bool File::TakeName() {
  if (Failed()) return false;
  // The name is checked again: something planted there while the file was written is refused.
  if (mode_ == FileMode::createWrite && !IsWritableName(path_)) return false;
  struct stat named;
  if (::lstat(path_.c_str(), &named) == 0 && S_ISREG(named.st_mode)) {
    const bool same = before_ && before_->device == named.st_dev &&
                      before_->inode == named.st_ino &&
                      before_->changed == Nanoseconds(named.st_mtim);
    replaced_ = ReplacedFile{static_cast<std::int64_t>(named.st_size),
                             static_cast<std::int64_t>(named.st_mtim.tv_sec), !same};
  }
  if (::rename(partial_.c_str(), path_.c_str()) == 0) return true;
  replaced_.reset();
  return false;
}

bool File::Failing(bool ok) {
  if (!ok && error_ == 0) error_ = errno != 0 ? errno : EIO;
  return ok;
}

std::int64_t File::Read(void* data, std::int64_t count) {
  if (fd_ < 0 || count <= 0) return 0;
  return ReadFully(fd_, data, count, -1);
}

bool File::Write(const void* data, std::int64_t count) {
  if (fd_ < 0 || count < 0) return false;
  unsynced_ = true;
  if (mode_ != FileMode::append) return Failing(WriteFully(fd_, data, count, -1) == count);
  // Appended whole or taken back: a line cut by a full disk is not left in the file.
  struct stat before;
  if (!Failing(::fstat(fd_, &before) == 0)) return false;
  if (Failing(WriteFully(fd_, data, count, -1) == count)) return true;
  static_cast<void>(::ftruncate(fd_, before.st_size) == 0);
  return false;
}

bool File::WriteAt(std::int64_t offset, const void* data, std::int64_t count) {
  if (fd_ < 0 || count < 0 || offset < 0) return false;
  unsynced_ = true;
  return Failing(WriteFully(fd_, data, count, offset) == count);
}

std::int64_t File::ReadAt(std::int64_t offset, void* data, std::int64_t count) const {
  if (fd_ < 0 || offset < 0 || count <= 0) return 0;
  return ReadFully(fd_, data, count, offset);
}

bool File::Seek(std::int64_t offset) {
  return fd_ >= 0 && offset >= 0 && Failing(::lseek(fd_, offset, SEEK_SET) == offset);
}

bool File::Truncate(std::int64_t size) {
  if (fd_ < 0 || size < 0) return false;
  unsynced_ = true;
  return Failing(::ftruncate(fd_, size) == 0);
}

bool File::Sync() { return SyncData() && SyncName(); }

bool File::SyncData() {
  if (fd_ < 0) return false;
  // A sync on a slow disk costs seconds even with nothing to write.
  if (!unsynced_ && error_ == 0) return true;
  if (!Failing(::fsync(fd_) == 0)) return false;
  unsynced_ = false;
  return true;
}

bool File::SyncName() {
  if (fd_ < 0) return false;
  if (partial_.empty() || nameSynced_) return true;
  // A folder that went away keeps the name with it, as the file system has it.
  nameSynced_ = SyncFolder(partial_) || errno == ENOENT;
  return Failing(nameSynced_);
}

bool File::SetPermissions(std::filesystem::perms permissions) {
  return fd_ >= 0 && Failing(::fchmod(fd_, static_cast<mode_t>(permissions &
                                                               std::filesystem::perms::mask)) == 0);
}

std::int64_t File::Size() const {
  struct stat info;
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

long FreshLinkCount(int fd) {
  struct statx fresh;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_NLINK, &fresh) == 0 &&
      (fresh.stx_mask & STATX_NLINK) != 0)
    return static_cast<long>(fresh.stx_nlink);
  // A kernel without statx, or a filter (seccomp) that refuses it: the count fstat knows.
  struct stat held;
  return ::fstat(fd, &held) == 0 ? static_cast<long>(held.st_nlink) : -1;
}

bool FileExists(const std::filesystem::path& path) {
  if (path.empty()) return false;
  File file;
  return file.Open(path, FileMode::read);
}

std::optional<std::filesystem::path> FindIgnoringCase(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::exists(path, error)) return path;
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const std::string wanted = path.filename().string();
  std::vector<std::filesystem::path> matches;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (equalIgnoringAsciiCase(it->path().filename().string(), wanted))
      matches.push_back(path.has_parent_path() ? it->path() : it->path().filename());
  }
  if (matches.empty()) return std::nullopt;
  return *std::min_element(matches.begin(), matches.end());
}

std::filesystem::path NativePath(std::u16string_view path) {
  std::string utf8 = Utf16ToUtf8(path);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return std::filesystem::path(utf8);
}

std::u16string LastPathComponent(std::u16string_view name) {
  const std::size_t last = name.find_last_of(u"\\/");
  const std::u16string_view tail = last == std::u16string_view::npos ? name : name.substr(last + 1);
  // Names the file system gives to folders, never to a file.
  if (tail == u"." || tail == u"..") return {};
  return std::u16string(tail);
}

}  // namespace quillon::platform
