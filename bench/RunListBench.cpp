// A voice stopping and starting again in a full run list: its modules leave the list and are
// inserted again in execution order, among the clones of every other voice (clones share their
// prototype's sort order). The time per voice should not depend on the module count's parity.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/events/ModuleSkipList.h"

namespace quillon {
namespace {

struct Clone : EventProcessor {
  explicit Clone(std::int32_t order) { SetSortOrder(order); }
};

void BM_VoiceStopAndStart(benchmark::State& state) {
  const auto modules = static_cast<std::int32_t>(state.range(0));
  const auto voices = static_cast<std::int32_t>(state.range(1));
  ModuleSkipList list(12345);
  std::vector<std::vector<std::unique_ptr<Clone>>> graph(static_cast<std::size_t>(voices));
  for (auto& voice : graph) {
    for (std::int32_t m = 0; m < modules; ++m) {
      voice.push_back(std::make_unique<Clone>(modules - m));  // execution order: descending
      list.Insert(voice.back().get());
    }
  }
  std::size_t v = 0;
  for (auto _ : state) {
    auto& voice = graph[v];
    for (auto& clone : voice) list.Remove(clone.get());
    for (auto& clone : voice) list.Insert(clone.get());
    v = (v + 7) % graph.size();
  }
  state.SetItemsProcessed(state.iterations() * modules);  // items: module inserts
}
BENCHMARK(BM_VoiceStopAndStart)
    ->ArgNames({"modules", "voices"})
    ->Args({16, 160})
    ->Args({17, 160})
    ->Args({64, 160})
    ->Args({65, 160})
    ->Args({64, 16})
    ->Args({64, 32})
    ->Args({64, 64})
    ->Args({64, 128});

}  // namespace
}  // namespace quillon
