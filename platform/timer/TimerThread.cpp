#include "platform/timer/TimerThread.h"

namespace quillon::platform {

PollingWorker& TimerThread() {
  static PollingWorker thread(kTimerThreadName, kTimerThreadPoll);
  return thread;
}

}  // namespace quillon::platform
