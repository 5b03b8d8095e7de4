// Voices on the engine alone (no plug-in, no documents): a polyphonic structure whose voice is a
// "Midi to CV" and a chain of pass-through modules, summed by a voice combiner (a sink would record
// every sample), under a real audio master, run list and voice list, its MIDI sent by a module
// ahead of it at 44.1 kHz.
// - VoiceStart: a block that starts a 6-note chord beside the block after it in which the chord
//   only sounds; the counter gives the cost of one note-on, for voices of 16, 64 and 68 modules
//   at 6 and at 128 + 32 voices.
// - OneMessage: 128 notes (on and off in turn), controllers, channel pressures or pitch bends in
//   a 128-sample block, every voice resting, beside the same block without them; the counter gives
//   the cost of one message, at 6 + 3 and 128 + 32 voices.
// - BlockSize: a held 6-note chord of a 4-module voice run in host blocks of 32 to 512 samples;
//   the counter gives the cost per sample.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/container/ug_adder2.h"
#include "engine/module/DspFactory.h"
#include "modules/control/ug_midi_to_cv.h"
#include "registry/Module_Info.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon {
namespace {

constexpr std::int32_t kChord = 6;
constexpr std::int32_t kMessages = 128;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Midi {
  std::int64_t time;
  std::uint8_t bytes[3];
};

// The structure of `polyphony` + `reserve` voices of `modules` modules each (the voice mute the
// structure adds comes on top).
class EngineVoices {
 public:
  EngineVoices(std::int32_t modules, std::int32_t polyphony, std::int32_t reserve,
               std::int32_t hostBlock)
      : hostBlock_(hostBlock) {
    f_.engine.ChooseBlockSize(hostBlock);
    f_.registry.RegisterModule(std::make_unique<Module_Info>(
        u"Midi to CV", 0, 0, nullptr, &CreateDsp<ug_midi_to_cv>, ModuleFlag::onStructure));
    f_.top->SetPolyphony(polyphony);
    f_.top->SetReserveVoices(reserve);
    sender_ = &f_.Make<test::TestMidi>(u"Test MIDI");
    ug_base* last = &f_.Make<ug_midi_to_cv>(u"Midi to CV");
    f_.Wire(*sender_, 1, *last, 0);
    std::int32_t lastOut = last->GetPlugByName(u"Pitch")->index;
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
  // One host block with `midi` (times from its start) sent into the note source.
  double Run(const std::vector<Midi>& midi = {}) {
    const double start = ThreadSeconds();
    const std::int64_t now = f_.engine.SampleClock();
    for (const Midi& m : midi) sender_->midiOut.Send(now + m.time, m.bytes, 3);
    f_.engine.Process(hostBlock_);
    return ThreadSeconds() - start;
  }
  void Process() { f_.engine.Process(hostBlock_); }
  // What the voice monitors do once the released voices are silent.
  void EndReleasedVoices() {
    const std::int64_t now = f_.engine.SampleClock();
    for (std::int32_t v = 0; v < f_.top->GetVoiceCount(); ++v) f_.top->SuspendVoice(now, v);
  }

 private:
  test::ContainerFixture f_;
  test::TestMidi* sender_;
  std::int32_t hostBlock_;
};

std::vector<Midi> Chord(std::uint8_t status) {
  std::vector<Midi> events;
  for (std::int32_t i = 0; i < kChord; ++i)
    events.push_back({i, {status, static_cast<std::uint8_t>(48 + 5 * i), 100}});
  return events;
}

// Args: modules per voice, polyphony, reserve voices.
void BM_EngineVoiceStart(benchmark::State& state) {
  EngineVoices voices(static_cast<std::int32_t>(state.range(0)),
                      static_cast<std::int32_t>(state.range(1)),
                      static_cast<std::int32_t>(state.range(2)), 128);
  const auto on = Chord(0x90);
  const auto off = Chord(0x80);
  for (std::int32_t b = 0; b < 8; ++b) voices.Run();
  double chord = 0.0, held = 0.0;
  for (auto _ : state) {
    chord += voices.Run(on);
    held += voices.Run();
    voices.Run(off);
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

// Args: polyphony, reserve voices, status byte (0x90 plays notes on and off in turn).
void BM_EngineOneMessage(benchmark::State& state) {
  EngineVoices voices(16, static_cast<std::int32_t>(state.range(0)),
                      static_cast<std::int32_t>(state.range(1)), 128);
  const auto status = static_cast<std::uint8_t>(state.range(2));
  std::vector<Midi> messages;
  for (std::int32_t i = 0; i < kMessages; ++i) {
    const auto data = static_cast<std::uint8_t>(i % 128);
    if (status == 0x90)
      messages.push_back({i, {static_cast<std::uint8_t>(i % 2 ? 0x80 : 0x90), 60, 100}});
    else
      messages.push_back({i, {status, status == 0xB0 ? std::uint8_t{1} : data, data}});
  }
  for (std::int32_t b = 0; b < 8; ++b) voices.Run();
  double with = 0.0, without = 0.0;
  for (auto _ : state) {
    with += voices.Run(messages);
    without += voices.Run();
    voices.EndReleasedVoices();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ns_per_message"] = (with - without) / n / kMessages * 1e9;
}
BENCHMARK(BM_EngineOneMessage)
    ->ArgNames({"poly", "reserve", "status"})
    ->ArgsProduct({{6}, {3}, {0x90, 0xB0, 0xD0, 0xE0}})
    ->ArgsProduct({{128}, {32}, {0x90, 0xB0, 0xD0, 0xE0}})
    ->Unit(benchmark::kMicrosecond);

// Args: host block size. Every voice of the chord sounds throughout.
void BM_EngineBlockSize(benchmark::State& state) {
  constexpr std::int32_t kSamples = 8192;
  const auto blockSize = static_cast<std::int32_t>(state.range(0));
  EngineVoices voices(4, 6, 0, blockSize);
  voices.Run(Chord(0x90));
  double seconds = 0.0;
  for (auto _ : state) {
    const double start = ThreadSeconds();  // once: reading the clock costs as much as a block
    for (std::int32_t done = 0; done < kSamples; done += blockSize) voices.Process();
    seconds += ThreadSeconds() - start;
  }
  state.counters["ns_per_sample"] =
      seconds / static_cast<double>(state.iterations()) / kSamples * 1e9;
}
BENCHMARK(BM_EngineBlockSize)->Arg(32)->Arg(64)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
