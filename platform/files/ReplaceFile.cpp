/*
 * Fills a File opened in replace mode and lets Close decide the outcome, so a failed open or close
 * comes back as an errno code with a readable text.
 */
#include "platform/files/ReplaceFile.h"

#include <cerrno>
#include <system_error>

#include "platform/files/Files.h"

namespace quillon::platform {
namespace {

ReplaceResult Failed(int code, const std::string& what) {
  return {code, what + ": " + std::error_code(code, std::generic_category()).message()};
}

}  // namespace

ReplaceResult ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                          mode_t mode) {
  File file;
  if (!file.Open(target, FileMode::replace))
    return Failed(errno, "cannot create a file beside " + target.string());
  file.SetPermissions(static_cast<std::filesystem::perms>(mode & 07777));
  file.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  errno = 0;
  if (file.Close()) return {};
  // The file's own error goes first, then an errno set since it was cleared above, then EIO: a
  // failure must not carry code 0, which reads as success.
  const int code = file.Error() != 0 ? file.Error() : errno != 0 ? errno : EIO;
  return Failed(code, "cannot write " + target.string());
}

}  // namespace quillon::platform
