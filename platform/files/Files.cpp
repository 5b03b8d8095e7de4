#include "platform/files/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/files/ReplaceFile.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      partial_(std::exchange(other.partial_, {})) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    partial_ = std::exchange(other.partial_, {});
  }
  return *this;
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
  if (mode == FileMode::createWrite) {
    if (!IsWritableName(path)) return false;
    const PartialFile partial = CreateBeside(path);
    if (partial.fd < 0) return false;
    ::fchmod(partial.fd, 0644);
    file_ = ::fdopen(partial.fd, "wb");
    if (!file_) {
      ::close(partial.fd);
      ::unlink(partial.path.c_str());
      return false;
    }
    fd_ = partial.fd;
    partial_ = partial.path;
    return true;
  }
  std::error_code error;
  // A folder opens for reading on Linux, and opening a FIFO waits for its other end: only a
  // regular file is a file here.
  if (std::filesystem::status(path, error).type() != std::filesystem::file_type::regular)
    return false;
  file_ = std::fopen(path.c_str(), "rb");
  fd_ = file_ ? ::fileno(file_) : -1;
  return file_ != nullptr;
}

bool File::Close() {
  if (!file_) return true;
  bool kept = std::fflush(file_) == 0;
  if (!partial_.empty()) {
    // The name is checked again: something planted there while the file was written is refused.
    // Renamed before the close, while the lock still says a writer holds it.
    kept = kept && ::fsync(fd_) == 0 && IsWritableName(path_) &&
           ::rename(partial_.c_str(), path_.c_str()) == 0;
    if (!kept) ::unlink(partial_.c_str());
    partial_.clear();
  }
  kept = std::fclose(file_) == 0 && kept;
  file_ = nullptr;
  fd_ = -1;
  return kept;
}

std::int64_t File::Read(void* data, std::int64_t count) {
  if (!file_ || count <= 0) return 0;
  return static_cast<std::int64_t>(std::fread(data, 1, static_cast<std::size_t>(count), file_));
}

bool File::Write(const void* data, std::int64_t count) {
  if (!file_ || count < 0) return false;
  return std::fwrite(data, 1, static_cast<std::size_t>(count), file_) ==
         static_cast<std::size_t>(count);
}

std::int64_t File::ReadAt(std::int64_t offset, void* data, std::int64_t count) const {
  std::int64_t done = 0;
  while (fd_ >= 0 && offset >= 0 && done < count) {
    const ssize_t n = ::pread(fd_, static_cast<char*>(data) + done,
                              static_cast<std::size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

bool File::Seek(std::int64_t offset) {
  return file_ && offset >= 0 && std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

std::int64_t File::Size() const {
  struct stat info;
  if (!file_ || ::fstat(fd_, &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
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
