#pragma once
// A recorder's own worker thread ("quillon take"), one for each take while it records: it writes
// the take's ring to the file and flushes it to the disk (FlushPace.h). A flush may wait seconds
// on a slow device (a stick with many dirty pages, a network share); it waits here alone, the
// take's ring holding the sound meanwhile, never on the process-wide worker that feeds the players
// and the other recorders. The thread starts with the take's Add and also ends the take once its
// recorder has closed (TakeEnds.h), so that no restart waits for the disk; it is joined when the
// ended take is deleted, before the library can go.

#include "platform/threads/PollingWorker.h"

namespace quillon::platform {

class TakeWorker final : public PollingWorker {
 public:
  static constexpr const char* kThreadName = "quillon take";
  TakeWorker() : PollingWorker(kThreadName, kPollInterval) {}
};

}  // namespace quillon::platform
