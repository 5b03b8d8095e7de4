#pragma once
// The temporary files a crash left behind: a writer that ended (its process killed) between
// CreateBeside and its rename leaves "." + the target's name + "." + six letters or digits
// beside the target, hidden and never renamed. A later writer of the same target looks for them,
// and the caller repairs each into a whole file of its kind or lets it go.
//
// Only a file that is certainly such a leftover is touched: a regular file of this process's
// user with one name only (no hard link elsewhere), under exactly that pattern, that no writer
// holds (CreateBeside keeps its file locked until it is renamed). A link, a folder, another name
// or a file being written stays as it is. A repaired file never replaces another one.
// Any thread but the audio thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillon::platform {

// One leftover, open for reading and writing and locked while the repair runs.
class LeftoverFile {
 public:
  LeftoverFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  LeftoverFile(const LeftoverFile&) = delete;
  LeftoverFile& operator=(const LeftoverFile&) = delete;
  ~LeftoverFile();

  const std::filesystem::path& Path() const { return path_; }
  std::int64_t Size() const;
  // Bytes read at `offset` (fewer at the end).
  std::int64_t ReadAt(std::int64_t offset, void* data, std::int64_t count) const;
  bool WriteAt(std::int64_t offset, const void* data, std::int64_t count);
  bool Truncate(std::int64_t size);

 private:
  int fd_;
  std::filesystem::path path_;
};

struct LeftoverOutcome {
  std::filesystem::path leftover;
  std::filesystem::path kept;  // where the repaired file now is; empty when it was removed
};

// Each leftover of `target`: `repair` makes it a whole file and answers true, or answers false
// when it holds nothing worth keeping. A repaired one is renamed, never over an existing file, to
// "<stem> (recovered)<extension>" beside the target ("(recovered 2)" and on while the name is
// taken) and stays hidden where it is when no name is free; the others are removed.
std::vector<LeftoverOutcome> RecoverLeftovers(const std::filesystem::path& target,
                                              const std::function<bool(LeftoverFile&)>& repair);

// What the user is told of one outcome, naming the files.
std::u16string LeftoverText(const LeftoverOutcome& outcome);

}  // namespace quillon::platform
