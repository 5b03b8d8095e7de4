// The summing adder's cost per internal block of 96 samples: N streaming inputs, with and without
// a static input folded into its constant.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/master/QnAudioMaster.h"
#include "engine/container/ug_adder2.h"
#include "engine/module/PinDescription.h"
#include "tests/support/FakeShell.h"

namespace quillon {
namespace {

// Wires an adder to hand-filled driver outputs, marks its first N inputs as streaming and times
// only the process function it then reports. No driver runs inside the loop, so the input buffers
// keep the values written during setup.
constexpr std::int32_t kBlock = 96;

class Driver : public ug_base {};

void RunAdder(benchmark::State& state, bool withConstant) {
  test::FakeShell shell;
  QnAudioMaster engine(44100.0f, &shell);
  engine.ChooseBlockSize(kBlock);
  // Declared outside the adder's scope, so the adder is destroyed while the drivers wired to it
  // still exist.
  std::vector<std::unique_ptr<Driver>> drivers;
  {
    ug_adder2 adder;
    adder.SetAudioMaster(&engine);
    PinList pins;
    adder.ListInterface(pins);
    for (const PinDescription& d : pins.Pins()) adder.AddPlug(std::make_unique<UPlug>(&adder, d));
    adder.AllocateAllPlugBuffers();
    const auto streaming = state.range(0);
    for (std::int64_t i = 0; i < streaming + (withConstant ? 1 : 0); ++i) {
      auto& driver = *drivers.emplace_back(std::make_unique<Driver>());
      driver.SetAudioMaster(&engine);
      UPlug* out = driver.AddPlug(std::make_unique<UPlug>(&driver, kDirOut, kDtAudio));
      out->AllocateBuffer();
      std::fill_n(out->GetSamplePtr(), kBlock, 0.01f * static_cast<float>(i + 1));
      adder.AddInput(out);
    }
    adder.Open();
    // Inputs start at plug 1, after the output at plug 0. With 4 streaming inputs and a constant,
    // plugs 1 to 4 are set and plug 5 keeps its state.
    for (std::int64_t i = 1; i <= streaming; ++i) adder.Plug(static_cast<int>(i))->streamState = 2;
    adder.OnPlugStateChange(0, nullptr, 0);
    // Fetched once, after the state change, so the timed loop holds just the call.
    const auto process = adder.GetProcessFunction();
    for (auto _ : state) {
      (adder.*process)(0, kBlock);
      benchmark::DoNotOptimize(adder.Plug(0)->GetSamplePtr());
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
  }
}

void BM_AdderStreaming(benchmark::State& state) { RunAdder(state, false); }
void BM_AdderStreamingPlusConstant(benchmark::State& state) { RunAdder(state, true); }
BENCHMARK(BM_AdderStreaming)->Arg(1)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(BM_AdderStreamingPlusConstant)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

}  // namespace
}  // namespace quillon
