// An oversampled structure's cost per outer sample against the same graph not oversampled: a
// streaming source outside, four pass-through modules inside the structure, nothing after it; the
// structure runs at 1 (a plain nested structure) or at 2, 4 and 8 times the rate behind the
// default boundary filters (5th-order elliptic).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/oversampler/ug_oversampler.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon {
namespace {

constexpr std::int32_t kInside = 4;
constexpr std::int32_t kFilter = 5;
constexpr std::int32_t kBlocks = 16;

// Wires source -> kInside thru modules of `inner` (between its IO module's pins) -> sink.
void FillStructure(test::ContainerFixture& f, ug_container& inner) {
  ug_base& io = f.IoModuleOf(inner);
  ug_base* last = &io;
  std::int32_t lastPin = 0;
  for (std::int32_t i = 0; i < kInside; ++i) {
    ug_base& thru = f.Thru(&inner);
    f.Wire(*last, lastPin, thru, 0);
    last = &thru;
    lastPin = 1;
  }
  f.Wire(*last, lastPin, io, 1);
}

void BM_Structure(benchmark::State& state) {
  const auto factor = static_cast<std::int32_t>(state.range(0));
  test::ContainerFixture f;
  test::TestSource& source = f.Source(0.25f);
  ug_base* structure = nullptr;
  if (factor == 1) {
    ug_container& inner = f.Nested(1, 1);
    FillStructure(f, inner);
    structure = &inner;
  } else {
    auto made = std::make_unique<ug_container>();
    ug_container& inner = *made;
    inner.SetAudioMaster(&f.engine);
    inner.UseModuleRegistry(&f.registry);
    ug_base* io = inner.CreateModule(u"IO Mod");
    for (std::int32_t direction : {kDirIn, kDirOut}) {
      UPlug* outside = inner.AddPlug(std::make_unique<UPlug>(&inner, direction, kDtAudio));
      UPlug* inside = io->AddPlug(std::make_unique<UPlug>(io, 1 - direction, kDtAudio));
      outside->partner = inside;
      inside->partner = outside;
    }
    inner.AllocateBuffers();
    io->AllocateBuffers();
    auto oversampler = std::make_unique<ug_oversampler>();
    ug_oversampler* os = oversampler.get();
    f.top->AdoptModule(std::move(oversampler));
    os->Setup(made.release(), factor, kFilter);
    os->EnsurePatchManager();
    FillStructure(f, inner);
    os->BuildSubPatch();
    structure = os;
  }
  f.Wire(source, 0, *structure, 0);
  f.Start();
  for (auto _ : state) {
    f.Run(kBlocks);
    benchmark::DoNotOptimize(structure->Plug(1)->GetSamplePtr());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlocks * test::kTestBlock);
  state.SetLabel(factor == 1 ? "not oversampled" : "oversampled");
}
BENCHMARK(BM_Structure)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

}  // namespace
}  // namespace quillon
