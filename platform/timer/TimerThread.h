#pragma once
// The GUI timer's own thread, for hosts that never idle the plug-in: one bounded thread per
// process ("quillon timer") that polls its clients about every kPollInterval, so that each may
// run a tick of its own when no host call has run one. It exists while it has clients and ends
// with the last. Its clients run under the worker's rules (PollingWorker.h): Add and Remove from
// any thread but the audio thread, never from inside a Poll; Remove waits for the client's Poll.

#include <chrono>

#include "platform/threads/PollingWorker.h"

namespace quillon::platform {

inline constexpr std::chrono::milliseconds kTimerThreadPoll{8};
inline constexpr const char* kTimerThreadName = "quillon timer";

// The process-wide instance; its thread is joined when the library unloads.
PollingWorker& TimerThread();

}  // namespace quillon::platform
