#pragma once
// The lines of this process that wait for their message log, so that no thread that says a
// message waits for another process or for a folder to come back: while another process holds
// the log's lock, or the log's folder went away, a line waits in memory (with its time stamp) and
// is written, after the lines before it, by the next line said or by a thread of its own ("quillon
// log"), which tries again at growing intervals, from kMessageLogFirstRetry to
// kMessageLogLongestRetry, while lines wait and exists only then.
// At most kMessageLogWaitingLimit bytes wait for one log: lines past that are counted, and the
// count goes into the log once, after the lines that waited.
// A process that ends without its static destructors (_exit) loses the lines still waiting.
// The log's folder is made at the first line this process writes to it, unless this process saw
// it there before (at a plug-in's start, or at an earlier line); never again: a folder moved or
// removed while the plug-in runs (or a file system unmounted under it) stays gone until someone
// brings it back, and the lines wait for it.
// Any thread but the audio thread; a caller waits only while another thread of this process
// writes the log (the disk's time, never another process's).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/files/MessageLog.h"

namespace quillon::platform {

// Lines that waited go in whole after the half of the log a trim keeps.
inline constexpr std::int64_t kMessageLogWaitingLimit = kMessageLogLimit / 2;
inline constexpr std::chrono::milliseconds kMessageLogFirstRetry{10};
inline constexpr std::chrono::milliseconds kMessageLogLongestRetry{320};
// How long the library's unload waits for another process to let go of the log, when lines of
// this process still wait for it.
inline constexpr std::chrono::milliseconds kMessageLogUnloadWait{2000};

// Writes `lines` (whole, stamped lines) to the log at `path` after those that wait for it, or
// keeps them waiting. False when the log refused them: they are lost.
bool WriteOrKeepMessageLogLines(const std::filesystem::path& path, std::string lines,
                                std::int64_t limit);

}  // namespace quillon::platform
