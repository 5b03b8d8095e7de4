#pragma once
// The temporary file every whole-file writer of ours fills before it takes its name (Files.h), and
// the mark that tells it from any other file: "." + the target's name + ".quillon-partial-" + six
// letters or digits, beside the target. No user or tool picks that name; a file of any other name
// is never ours, however close its name comes. A file under the mark that a crash left behind is
// found and repaired by Leftovers.h.
// Any thread but the audio thread; no shared state.

#include <filesystem>
#include <string_view>

namespace quillon::platform {

// A new file created exclusively under a fresh marked name beside `target` (a link at that name is
// never followed): its descriptor (-1 with errno set on failure) and path. The descriptor holds
// an exclusive lock (flock) until it is closed, which tells a file being written from one a crash
// left behind.
struct PartialFile {
  int fd = -1;
  std::filesystem::path path;
};
PartialFile CreateBeside(const std::filesystem::path& target);

// True when `name` (a file name, no folder) carries the mark of a temporary file of `target`.
bool IsPartialName(std::string_view name, std::string_view target);

// Renames `partial` to the first free "<stem> (recovered)<extension>" beside `target`
// ("(recovered 2)" and on while the name is taken), never over an existing file; answers the new
// path, or empty when no name was free (the file stays where it is).
std::filesystem::path KeepRecovered(const std::filesystem::path& partial,
                                    const std::filesystem::path& target);

}  // namespace quillon::platform
