#pragma once
// Counts heap allocations for benchmarks that must not allocate. Linking AllocationCounter.cpp
// into a benchmark executable replaces the global operator new for the whole program, so list it
// once per executable. Any thread may allocate; the count is a relaxed atomic.

#include <benchmark/benchmark.h>

namespace quillon::bench {

// Allocations made by the program so far.
long allocationCount();

// Sets the "allocs" counter: allocations since `before`, averaged over the iterations.
void reportAllocations(benchmark::State& state, long before);

}  // namespace quillon::bench
