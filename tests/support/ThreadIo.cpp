/*
 * Parses the kernel's per-thread I/O counters under /proc, for the calling thread or summed over
 * threads matched by name.
 */
#include "tests/support/ThreadIo.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace quillon::test {
namespace {

ThreadIo ReadIo(const std::filesystem::path& task) {
  std::ifstream io(task / "io");
  // These stay -1 when the file cannot be opened or lacks the key.
  ThreadIo got{-1, -1};
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") got.read = value;
    if (key == "wchar:") got.written = value;
  }
  return got;
}

}  // namespace

// The path resolves to whichever thread opens it, so call this on the thread being measured.
ThreadIo ThisThreadIo() { return ReadIo("/proc/thread-self"); }

ThreadIo ThreadsNamedIo(std::string_view name) {
  ThreadIo sum;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    const ThreadIo io = ReadIo(task.path());  // a thread that ended meanwhile counts nothing
    // Skipping -1 keeps an unreadable thread from lowering the sum.
    if (io.read > 0) sum.read += io.read;
    if (io.written > 0) sum.written += io.written;
  }
  return sum;
}

}  // namespace quillon::test
