#pragma once
// The audio thread's calls that must not happen (ThreadCallWatch's counts) as a benchmark's
// counters.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "tests/plugin/support/ThreadCallWatch.h"

namespace quillon::bench {

// Per iteration (or per whatever `iterations` counts); -1 each in sanitizer builds, which cannot
// count them.
inline void ReportCalls(benchmark::State& state, const test::ThreadCalls& c, double iterations) {
  const bool counted = test::ThreadCallWatch::Available();
  const auto per = [&](std::int64_t n) {
    return counted ? static_cast<double>(n) / iterations : -1;
  };
  state.counters["allocs"] = per(c.allocations);
  state.counters["locks"] = per(c.locks);
  state.counters["file_calls"] = per(c.opens + c.reads + c.writes);
  state.counters["syscalls"] = per(c.systemCalls);
}

}  // namespace quillon::bench
