#include "platform/files/Files.h"

#include <algorithm>
#include <utility>
#include <vector>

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
    : file_(std::exchange(other.file_, nullptr)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool File::Open(const std::filesystem::path& path, FileMode mode) {
  Close();
  path_ = path;
  std::error_code error;
  // A folder opens for reading on Linux, and opening a FIFO waits for its other end: only a
  // regular file (or a new one) is a file here.
  const auto type = std::filesystem::status(path, error).type();
  if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found)
    return false;
  file_ = std::fopen(path.c_str(), mode == FileMode::read ? "rb" : "wb");
  return file_ != nullptr;
}

void File::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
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

bool File::Seek(std::int64_t offset) {
  return file_ && offset >= 0 && std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

std::int64_t File::Size() const {
  if (!file_) return -1;
  std::error_code error;
  const auto size = std::filesystem::file_size(path_, error);
  return error ? -1 : static_cast<std::int64_t>(size);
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
