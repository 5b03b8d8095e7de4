// The engine's own cost: a chain of N trivial modules run over host blocks, per module and
// internal block; the same chain asleep, against an empty run list.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/master/QnAudioMaster.h"
#include "engine/module/ug_base.h"
#include "tests/support/FakeShell.h"

namespace quillon {
namespace {

constexpr std::int32_t kHostBlock = 512;  // four internal blocks of 128

enum class Mode { kWork, kNoWork, kAsleep };

// Out = In x 0.5 + 0.1, or nothing at all (the engine's overhead alone), or static at once and
// so asleep after one block.
class Trivial : public ug_base {
 public:
  explicit Trivial(Mode mode) : goStatic_(mode == Mode::kAsleep) {
    if (mode == Mode::kNoWork)
      SetProcessFunction(&ug_base::EmptyProcess);
    else
      SetProcessFunction(&Trivial::Run);
  }
  void Run(std::int32_t offset, std::int32_t count) {
    const float* in = Plug(0)->GetSamplePtr();
    float* out = Plug(1)->GetSamplePtr();
    for (std::int32_t i = 0; i < count; ++i) out[offset + i] = in[offset + i] * 0.5f + 0.1f;
    if (goStatic_) {
      goStatic_ = false;
      OutputsGoingStatic();
    }
  }

 private:
  bool goStatic_;
};

class Chain : public ug_base {
 public:
  Chain(QnAudioMaster& engine, int length, Mode mode) {
    SetAudioMaster(&engine);
    UPlug* previous = nullptr;
    for (int i = 0; i < length; ++i) {
      auto m = std::make_unique<Trivial>(mode);
      m->SetAudioMaster(&engine);
      m->SetSortOrder(length - i);
      UPlug* in = m->AddPlug(std::make_unique<UPlug>(m.get(), kDirIn, kDtAudio));
      UPlug* out = m->AddPlug(std::make_unique<UPlug>(m.get(), kDirOut, kDtAudio));
      m->AllocateAllPlugBuffers();
      if (previous)
        m->Connect(previous, in);
      else
        m->Connect(out, in);  // the head reads its own output
      previous = out;
      modules_.push_back(std::move(m));
    }
  }
  std::int32_t Open() override {
    for (auto& m : modules_) m->Open();
    return 0;
  }

 private:
  std::vector<std::unique_ptr<Trivial>> modules_;
};

void RunChain(benchmark::State& state, Mode mode) {
  const int length = static_cast<int>(state.range(0));
  test::FakeShell shell;
  QnAudioMaster engine(44100.0f, &shell);
  engine.ChooseBlockSize(kHostBlock);
  engine.AdoptTopContainer(std::make_unique<Chain>(engine, length, mode));
  engine.Start();
  engine.SetRunning(true);
  for (int i = 0; i < 4; ++i) engine.Process(kHostBlock);  // sleepers are asleep by now
  for (auto _ : state) engine.Process(kHostBlock);
  const double blocks = static_cast<double>(state.iterations()) * kHostBlock / engine.BlockSize();
  state.counters["per_module_block"] = benchmark::Counter(
      blocks * std::max(length, 1), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["per_internal_block"] =
      benchmark::Counter(blocks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ChainAwake(benchmark::State& state) { RunChain(state, Mode::kWork); }
void BM_ChainAwakeNoWork(benchmark::State& state) { RunChain(state, Mode::kNoWork); }
void BM_ChainAsleep(benchmark::State& state) { RunChain(state, Mode::kAsleep); }

BENCHMARK(BM_ChainAwake)->Arg(1)->Arg(16)->Arg(256);
BENCHMARK(BM_ChainAwakeNoWork)->Arg(1)->Arg(16)->Arg(256);
// Arg 0 is the empty run list the sleeping chains compare with.
BENCHMARK(BM_ChainAsleep)->Arg(0)->Arg(16)->Arg(256);

}  // namespace
}  // namespace quillon
