// The execution sort at engine start: N modules in one chain (the deepest walk) and in a lattice
// of rows where every module feeds the two below it (many wires per module).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/module/PlugConnection.h"
#include "engine/container/ExecutionOrder.h"
#include "engine/module/ug_base.h"

namespace quillon {
namespace {

class Graph {
 public:
  ug_base& Add() { return *modules_.emplace_back(std::make_unique<ug_base>()); }
  void Wire(ug_base& from, ug_base& to) {
    UPlug* out = from.AddPlug(std::make_unique<UPlug>(&from, kDirOut, kDtFloat));
    UPlug* in = to.AddPlug(std::make_unique<UPlug>(&to, kDirIn, kDtFloat));
    PlugConnection::Join(out, in);
  }
  std::vector<ug_base*> Reset() {
    std::vector<ug_base*> list;
    for (const auto& m : modules_) {
      m->SetSortOrder(kUnsorted);
      list.push_back(m.get());
    }
    return list;
  }

 private:
  std::vector<std::unique_ptr<ug_base>> modules_;
};

// Sorts the graph afresh each iteration; only the sort is timed.
void TimeSorting(benchmark::State& state, Graph& g) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto list = g.Reset();
    state.ResumeTiming();
    benchmark::DoNotOptimize(SortModules(list));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortChain(benchmark::State& state) {
  Graph g;
  ug_base* previous = &g.Add();
  for (std::int64_t i = 1; i < state.range(0); ++i) {
    ug_base& next = g.Add();
    g.Wire(*previous, next);
    previous = &next;
  }
  TimeSorting(state, g);
}

void BM_SortLattice(benchmark::State& state) {
  constexpr int kWidth = 16;
  Graph g;
  std::vector<ug_base*> row;
  for (int i = 0; i < kWidth; ++i) row.push_back(&g.Add());
  for (std::int64_t r = 1; r < state.range(0) / kWidth; ++r) {
    std::vector<ug_base*> next;
    for (int i = 0; i < kWidth; ++i) next.push_back(&g.Add());
    for (int i = 0; i < kWidth; ++i) {
      g.Wire(*row[i], *next[i]);
      g.Wire(*row[i], *next[(i + 1) % kWidth]);
    }
    row = next;
  }
  TimeSorting(state, g);
}

BENCHMARK(BM_SortChain)->Arg(100)->Arg(10000);
BENCHMARK(BM_SortLattice)->Arg(1024)->Arg(16384);

}  // namespace
}  // namespace quillon
