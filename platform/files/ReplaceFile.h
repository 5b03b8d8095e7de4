#pragma once
// Writes a whole file or nothing, through File's replace mode (Files.h): the bytes go into a
// temporary file created exclusively beside the target (never through a link planted there),
// flushed to disk and renamed over the target. On failure no temporary file stays and an existing
// target is as it was; the rename replaces a link at the target's name instead of writing through
// it.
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

// `mode` gives the new file's permission bits.
ReplaceResult ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                          mode_t mode);

}  // namespace quillon::platform
