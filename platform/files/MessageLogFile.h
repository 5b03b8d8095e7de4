#pragma once
// One write of whole lines into the message log file, that never waits for another process.
// Every process that writes the log does so under a lock on the file its name holds (an open
// file description lock, shared by no other open of the file): taken only when free, and let go
// right after the write, also in a child forked meanwhile, which keeps no lock of ours. Another
// process holding it (one stopped in a debugger, or by Ctrl+Z) makes the write answer `busy` at
// once. On a file system without locks the log is written without one.
// Any thread but the audio thread (it touches the disk); the threads of a process one at a time.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace quillon::platform {

enum class LogWrite {
  written,
  refused,     // the file cannot be written or is refused: the lines are lost, nothing else
  busy,        // another process holds the log's lock
  folderGone,  // the log's folder is not there, and was not to be made
};

// Appends `lines` to the file at `path`, first keeping only the newest half of it (at most half of
// `limit`, from a line start) when it would pass `limit` bytes. With `makeFolder` the log's folder
// is made when missing (that folder only, never the folders it is in).
LogWrite WriteMessageLogFile(const std::filesystem::path& path, std::string_view lines,
                             std::int64_t limit, bool makeFolder);

}  // namespace quillon::platform
