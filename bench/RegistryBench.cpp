// Module-type look-ups by id, as the document load and the DSP graph build make them, and the
// making of a registry with the whole built-in table (the per-process cost at library load).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "registry/BuiltinModuleTable.h"
#include "registry/ModuleFactory.h"

namespace quillon {
namespace {

void BM_FindInfoOfEveryBuiltinId(benchmark::State& state) {
  ModuleFactory& registry = ModuleFactory::Instance();
  std::vector<std::u16string> ids;
  for (const auto& [id, type] : registry.Types()) ids.push_back(id);
  for (auto _ : state)
    for (const std::u16string& id : ids) benchmark::DoNotOptimize(registry.FindInfo(id));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
BENCHMARK(BM_FindInfoOfEveryBuiltinId);

void BM_RegisterBuiltinTable(benchmark::State& state) {
  for (auto _ : state) {
    ModuleFactory registry;
    RegisterBuiltinModules(registry);
    benchmark::DoNotOptimize(registry.Types().size());
  }
}
BENCHMARK(BM_RegisterBuiltinTable);

}  // namespace
}  // namespace quillon
