#pragma once
// The GUI timer's own thread, for hosts that never idle the plug-in: one bounded thread per
// process ("quillon timer") that polls its clients, so that each may run a tick of its own when no
// host call has run one. It sleeps as long as its clients let it (NextPoll), and until woken while
// none has anything to tick. It exists while it has clients and ends with the last. Its clients
// run under the worker's rules (PollingWorker.h): Add and Remove from any thread but the audio
// thread, never from inside a Poll; Remove waits for the client's Poll.

#include <chrono>

#include "platform/threads/PollingWorker.h"

namespace quillon::platform {

inline constexpr std::chrono::milliseconds kTimerThreadPoll{8};
inline constexpr const char* kTimerThreadName = "quillon timer";

// The process-wide instance; its thread is joined when the library unloads.
PollingWorker& TimerThread();
// The calling thread is the timer's own: a thread of ours, which never calls the host.
bool OnTimerThread();

}  // namespace quillon::platform
