#pragma once
// Writes a whole file or nothing: the bytes go into a temporary file created exclusively under a
// fresh name beside the target (never through a link planted there), flushed to disk and renamed
// over the target. On failure no temporary file stays and an existing target is as it was; the
// rename replaces a link at the target's name instead of writing through it.
// Any thread but the audio thread; no shared state.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <sys/types.h>

namespace quillon::platform {

struct ReplaceResult {
  int code = 0;       // 0, or the errno of the step that failed
  std::string error;  // what failed, with the system's text; empty on success
  explicit operator bool() const { return code == 0; }
};

// A new file created exclusively under a fresh name beside `target`, "." + its name + "." + six
// letters or digits (a link at that name is never followed): its descriptor (-1 with errno set on
// failure) and path. The descriptor holds an exclusive lock (flock) until it is closed, which
// tells a file being written from one a crash left behind (Leftovers.h).
struct PartialFile {
  int fd = -1;
  std::filesystem::path path;
};
PartialFile CreateBeside(const std::filesystem::path& target);

// `mode` gives the new file's permission bits.
ReplaceResult ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                          mode_t mode);

}  // namespace quillon::platform
