#pragma once
// An in-process host for tests and benchmarks that watch the audio thread's calls: the host's own
// answers to the plug-in's calls (it records them under a lock) are its work, not the plug-in's,
// and are not counted.

#include <cstdint>

#include "tests/plugin/support/ThreadCallWatch.h"
#include "tests/support/InProcessHost.h"

namespace quillon::test {

class WatchedHost : public InProcessHost {
 public:
  using InProcessHost::InProcessHost;

 protected:
  std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float opt) override {
    const ThreadCallWatch::Pause hostsOwn;
    return InProcessHost::answer(opcode, index, value, ptr, opt);
  }
};

}  // namespace quillon::test
