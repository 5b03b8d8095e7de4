/*
 * Creates one shared polling worker on first use and tells whether the caller runs on it.
 */
#include "platform/timer/TimerThread.h"

namespace quillon::platform {

PollingWorker& TimerThread() {
  static PollingWorker thread(kTimerThreadName, kTimerThreadPoll);
  return thread;
}

bool OnTimerThread() { return PollingWorker::Current() == &TimerThread(); }

}  // namespace quillon::platform
