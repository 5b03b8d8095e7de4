#pragma once
// The temporary file every whole-file writer of ours fills before it takes its name (Files.h), and
// the marks that tell it from any other file, beside the target: "." + the target's name +
// ".quillon-partial-" + six letters or digits while it is written, and ".quillon-whole-" in place
// of ".quillon-partial-" once its writer has it whole and puts in its last bytes (a header that
// counts the rest). A target whose name is too long for that (the folder's limit on a name) is
// marked ".quillon-partial-" (or ".quillon-whole-") + 16 hex digits of a hash of its name + "-" +
// the six letters: the mark has a fixed length, and a later writer of the same name finds it.
// No user or tool picks those names; a file of any other name is never ours, however close its
// name comes. A file under a mark that a crash left behind is found and repaired by Leftovers.h.
// Any thread but the audio thread; no shared state.

#include <filesystem>
#include <string_view>
#include <vector>

namespace quillon::platform {

// A new file created exclusively under a fresh marked name beside `target` (a link at that name is
// never followed): its descriptor (-1 with errno set on failure) and path. The descriptor holds
// an exclusive lock (flock) until it is closed, which tells a file being written from one a crash
// left behind. A target name longer than the folder allows fails with ENAMETOOLONG.
struct PartialFile {
  int fd = -1;
  std::filesystem::path path;
};
PartialFile CreateBeside(const std::filesystem::path& target);

// Which of `target`'s marks `name` (a file name, no folder) carries.
enum class PartialMark { none, partial, whole };
PartialMark MarkOf(std::string_view name, const std::filesystem::path& target);

// True when `name` ends in a whole mark (of any target).
bool HasWholeMark(std::string_view name);

// The path a partial-marked file takes once whole: the same folder and letters under the whole
// mark; empty when `partial`'s name carries no partial mark.
std::filesystem::path WholeNameOf(const std::filesystem::path& partial);

// The names a file kept for `target` may take, in the order they are tried:
// "<stem> (recovered)<extension>" beside it, then "(recovered 2)" and on; a stem too long for the
// folder's limit with the tag is cut at a character.
std::vector<std::filesystem::path> RecoveredNames(const std::filesystem::path& target);

// Renames `partial` to the first free name of RecoveredNames(target), never over an existing file
// (RenameNoReplace.h). Answers the new path, or empty when no name was free or the rename failed
// (errno tells; the file stays where it is).
std::filesystem::path KeepRecovered(const std::filesystem::path& partial,
                                    const std::filesystem::path& target);

}  // namespace quillon::platform
