#pragma once
// Answers the plug-in's calls as a host does, without the test host's records of them: those are
// kept under a lock (for tests that call from several threads), which is the test host's cost, not
// the plug-in's. Its answers are not counted by a ThreadCallWatch.

#include <cstdint>

#include "tests/plugin/support/ThreadCallWatch.h"
#include "tests/plugin/support/WatchedHost.h"

namespace quillon::bench {

class BenchHost : public test::WatchedHost {
 public:
  using WatchedHost::WatchedHost;

 protected:
  std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float opt) override {
    const test::ThreadCallWatch::Pause hostsOwn;
    return hosting::Vst2Host::answer(opcode, index, value, ptr, opt);
  }
};

}  // namespace quillon::bench
