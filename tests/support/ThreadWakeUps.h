#pragma once
// How often threads of this process went to sleep and were woken: the kernel's count of each
// thread's voluntary context switches (a wait on a lock, a semaphore or a timed sleep each counts
// one), whatever the build.

#include <cstdint>
#include <string_view>

namespace quillon::test {

// Summed over the living threads of that name (as pthread_setname_np gave it); 0 when none.
std::int64_t ThreadsNamedWakeUps(std::string_view name);

}  // namespace quillon::test
