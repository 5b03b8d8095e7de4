#pragma once
// How full the two inter-thread queues have been since the statistics were last taken, as the
// queue monitor shows them. Plain values, copied out of the application's statistics.

#include <cstdint>

namespace quillon {

struct QueueLoad {
  std::int32_t peak = 0;      // the most bytes found waiting
  std::int32_t ringSize = 0;  // the queue's ring, in bytes
  bool spilled = false;       // writing into its overflow blocks (now, or seen since last time)
};

struct QueueLoads {
  QueueLoad guiToDsp;
  QueueLoad dspToGui;
};

}  // namespace quillon
