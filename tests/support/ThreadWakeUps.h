#pragma once
// How often threads of this process went to sleep and were woken: the kernel's count of each
// thread's voluntary context switches (a wait on a lock, a semaphore or a timed sleep each counts
// one), whatever the build.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

namespace quillon::test {

// Summed over the living threads of that name (as pthread_setname_np gave it); 0 when none.
std::int64_t ThreadsNamedWakeUps(std::string_view name);

// Waits until the threads that `wakeUps` counts stay asleep for longer than `quiet` (the work
// that woke them has ended), calling `meanwhile` every 20 ms; false when they did not within
// `bound`. A deadline, not a pace: a busy machine only makes it come later.
bool ThreadsFellAsleep(
    const std::function<std::int64_t()>& wakeUps, std::chrono::milliseconds quiet,
    std::chrono::seconds bound, const std::function<void()>& meanwhile = [] {});

}  // namespace quillon::test
