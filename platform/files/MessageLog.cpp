#include "platform/files/MessageLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/ModulePath.h"

namespace quillon::platform {
namespace {

std::string TimeStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC ", &utc);
  return text;
}

std::vector<char> ReadAll(const std::filesystem::path& path) {
  File file;
  if (!file.Open(path, FileMode::read)) return {};
  std::vector<char> bytes(static_cast<std::size_t>(std::max<std::int64_t>(file.Size(), 0)));
  bytes.resize(
      static_cast<std::size_t>(file.Read(bytes.data(), static_cast<std::int64_t>(bytes.size()))));
  return bytes;
}

// The newest half of the file, from the first line that starts in it.
bool KeepNewestHalf(const std::filesystem::path& path) {
  std::vector<char> bytes = ReadAll(path);
  std::size_t from = bytes.size() / 2;
  while (from > 0 && from < bytes.size() && bytes[from - 1] != '\n') ++from;
  File file;
  if (!file.Open(path, FileMode::createWrite)) return false;
  return file.Write(bytes.data() + from, static_cast<std::int64_t>(bytes.size() - from));
}

bool Append(const std::filesystem::path& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

std::filesystem::path MessageLogPath() { return OwnDataFolder() / "messages.log"; }

bool AppendToMessageLog(const std::filesystem::path& path, std::string_view line,
                        std::int64_t limit) {
  static std::mutex lock;
  const std::lock_guard guard(lock);
  std::string text = TimeStamp();
  text.append(line);
  text += '\n';
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path, error));
  if (!error && size + static_cast<std::int64_t>(text.size()) > limit && !KeepNewestHalf(path))
    return false;
  return Append(path, text);
}

}  // namespace quillon::platform
