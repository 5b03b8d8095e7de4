// Voices on the engine alone (no plug-in, no documents): a polyphonic structure whose voice is a
// note source and a chain of pass-through modules, summed by a voice combiner (a sink would record
// every sample), under
// a real audio master, run list and voice list.
// - VoiceStart: a block that starts a 6-note chord beside the block after it in which the chord
//   only sounds; the counter gives the cost of one note-on, for voices of 16, 64 and 68 modules
//   at 6 and at 128 + 32 voices.
// - BlockSize: a held 6-note chord of a 4-module voice run in host blocks of 32 to 512 samples;
//   the counter gives the cost per sample.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "engine/container/ug_adder2.h"
#include "engine/voices/VoiceList.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon {
namespace {

constexpr std::int32_t kChord = 6;

// The structure of `polyphony` + `reserve` voices of `modules` modules each (the note source, the
// pass-through modules, the voice mute and monitor the structure adds count too).
class EngineVoices {
 public:
  EngineVoices(std::int32_t modules, std::int32_t polyphony, std::int32_t reserve,
               std::int32_t hostBlock)
      : hostBlock_(hostBlock) {
    f_.engine.ChooseBlockSize(hostBlock);
    f_.top->SetPolyphony(polyphony);
    f_.top->SetReserveVoices(reserve);
    ug_base* last = &f_.Make<test::TestNoteSource>(u"Test Note Source");
    std::int32_t lastOut = 0;
    for (std::int32_t i = 1; i < modules; ++i) {
      test::TestThru& thru = f_.Thru();
      f_.Wire(*last, lastOut, thru, 0);
      last = &thru;
      lastOut = 1;
    }
    auto& sum = f_.Make<ug_voice_combiner>(u"Voice Combiner");
    f_.Wire(*last, lastOut, sum, 1);
    f_.Start();
  }
  double Run() {
    const auto start = std::chrono::steady_clock::now();
    f_.engine.Process(hostBlock_);
    return Since(start);
  }
  double Chord(bool on) {
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t now = f_.engine.SampleClock();
    for (std::int32_t i = 0; i < kChord; ++i) {
      if (on)
        f_.top->NoteOn(now + i, 48 + 5 * i, 100, kSoftSteal, -1);
      else
        f_.top->NoteOff(now + i, 48 + 5 * i, 0.0f, kSoftSteal);
    }
    f_.engine.Process(hostBlock_);
    return Since(start);
  }
  // What the voice monitors do once the released voices are silent.
  void EndReleasedVoices() {
    const std::int64_t now = f_.engine.SampleClock();
    for (std::int32_t v = 0; v < f_.top->GetVoiceCount(); ++v) f_.top->SuspendVoice(now, v);
  }

 private:
  static double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  test::ContainerFixture f_;
  std::int32_t hostBlock_;
};

// Args: modules per voice, polyphony, reserve voices.
void BM_EngineVoiceStart(benchmark::State& state) {
  EngineVoices voices(static_cast<std::int32_t>(state.range(0)),
                      static_cast<std::int32_t>(state.range(1)),
                      static_cast<std::int32_t>(state.range(2)), 128);
  for (std::int32_t b = 0; b < 8; ++b) voices.Run();
  double chord = 0.0, held = 0.0;
  for (auto _ : state) {
    chord += voices.Chord(true);
    held += voices.Run();
    voices.Chord(false);
    voices.EndReleasedVoices();
    for (std::int32_t b = 0; b < 4; ++b) voices.Run();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["us_per_note_on"] = (chord - held) / n / kChord * 1e6;
  state.counters["chord_block_us"] = chord / n * 1e6;
}
BENCHMARK(BM_EngineVoiceStart)
    ->ArgNames({"modules", "poly", "reserve"})
    ->ArgsProduct({{16, 64, 68}, {6}, {0}})
    ->ArgsProduct({{16, 64, 68}, {128}, {32}})
    ->Unit(benchmark::kMillisecond);

// Args: host block size. Every voice of the chord sounds throughout.
void BM_EngineBlockSize(benchmark::State& state) {
  constexpr std::int32_t kSamples = 8192;
  const auto blockSize = static_cast<std::int32_t>(state.range(0));
  EngineVoices voices(4, 6, 0, blockSize);
  voices.Chord(true);
  double seconds = 0.0;
  for (auto _ : state)
    for (std::int32_t done = 0; done < kSamples; done += blockSize) seconds += voices.Run();
  state.counters["ns_per_sample"] =
      seconds / static_cast<double>(state.iterations()) / kSamples * 1e9;
}
BENCHMARK(BM_EngineBlockSize)->Arg(32)->Arg(64)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
