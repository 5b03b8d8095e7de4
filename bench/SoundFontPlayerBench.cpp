// 64 "Soundfont Player" voices, each sounding a looped sine a semitone above its recorded key (so
// every sample is interpolated), timed beside a hand loop doing the same per-sample work for 64
// voices: the 24-bit phase step, the loop wrap, the 8-tap windowed-sinc read and the gain. ns per
// voice-sample of both, their ratio and the allocations per timed step.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/BesideHandLoop.h"
#include "engine/events/TimedEvent.h"
#include "engine/module/ModuleDescription.h"
#include "engine/soundfont/SoundFontLink.h"
#include "registry/ModuleFactory.h"
#include "tests/support/ModuleBench.h"
#include "tests/support/SoundFontFiles.h"

namespace quillon {
namespace {

constexpr std::int32_t kVoices = 64;
constexpr std::int32_t kBlock = 96;
// Ten blocks of kBlock; HandVoices::Run works in whole blocks, so a chunk has to be a multiple of
// 96 for both sides to do equal work.
constexpr std::int32_t kChunk = 960;
constexpr std::int32_t kKey = 70;  // the sine is recorded as key 69

// Row i holds the eight weights for a position i/32 of the way to the next sample. Tap t lies i/32
// + 3 - t samples away, so in row 0 tap 3 has all the weight. Row 32 is row 0 moved on by one tap,
// which lets row 31 blend with a following row.
std::array<float, 33 * 8> SincTable() {
  auto w = [](double d) {
    if (d == 0.0) return 1.0;
    const double c = std::cos(std::numbers::pi * d / 8.0);
    return c * c * std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
  };
  std::array<float, 33 * 8> table{};
  for (int i = 0; i < 33; ++i) {
    double row[8], sum = 0.0;
    for (int t = 0; t < 8; ++t)
      sum += row[t] =
          i == 32 ? (t ? w((96 - 32 * (t - 1)) / 32.0) : 0.0) : w((i + 96 - 32 * t) / 32.0);
    // Dividing by the sum makes each row add up to 1, so a constant signal keeps its level at
    // every fraction.
    for (int t = 0; t < 8; ++t) table[8 * i + t] = static_cast<float>(row[t] / sum);
  }
  return table;
}

// The same work written plainly: positions in a sample array, a phase of 24 fraction bits.
class HandVoices {
 public:
  explicit HandVoices(std::vector<std::int16_t> samples) : samples_(std::move(samples)) {
    // A semitone is a ratio of about 1.0595, so a step moves one whole sample plus about 0.06 of
    // one.
    step_ = static_cast<std::uint32_t>(std::exp2(1.0 / 12.0) * (1u << 24));
    // Starting at 3 or later keeps the first tap, three samples back, inside the array.
    for (std::int32_t v = 0; v < kVoices; ++v) voices_[v] = {3 + v, 0};
  }
  void Run(std::int32_t samples) {
    for (std::int32_t b = 0; b < samples; b += kBlock)
      for (Voice& voice : voices_) {
        for (std::int32_t i = 0; i < kBlock; ++i) {
          voice.phase += step_;
          // The bits above the 24 fraction bits are whole samples, here 1 or 2, and are then
          // masked off the phase.
          voice.position += voice.phase >> 24;
          voice.phase &= 0xFFFFFF;
          // One subtraction is enough because a step is at most 2 samples: 901 becomes 101.
          if (voice.position >= kLoopEnd) voice.position -= kLoopEnd - kLoopStart;
          // The top five fraction bits pick the row and the low 19 blend it with the next. A phase
          // of 0x840000 gives row 16 and a blend of 0x40000, halfway to row 17.
          const float* a = table_.data() + (voice.phase >> 19) * 8;
          const std::int16_t* s = samples_.data() + voice.position - 3;
          float sumA = 0.0f, sumB = 0.0f;
          for (int t = 0; t < 8; ++t) {
            sumA += s[t] * a[t];
            sumB += s[t] * a[t + 8];
          }
          const float blend = static_cast<float>(voice.phase & 0x7FFFF);
          // The two blend weights add up to 2^19, so the factor 2^-36 brings a full-scale sample
          // of 32768 to 0.25.
          out_[i] = ((0x80000 - blend) * sumA + blend * sumB) * 0x1p-36f * gain_;
        }
        // Every voice overwrites the same buffer, so without this the compiler could drop the
        // work.
        benchmark::DoNotOptimize(out_);
      }
  }

 private:
  static constexpr std::int64_t kLoopStart = 100, kLoopEnd = 900;
  struct Voice {
    std::int64_t position;
    std::uint32_t phase;
  };
  std::vector<std::int16_t> samples_;
  std::array<float, 33 * 8> table_ = SincTable();
  std::array<Voice, kVoices> voices_{};
  std::uint32_t step_;
  float gain_ = 1.0f;
  float out_[kBlock];
};

void BM_SoundFontPlayers(benchmark::State& state) {
  const test::Sf2Contents contents = test::OneSineBank(69);
  auto bank = std::make_unique<SoundFontBank>();
  if (bank->Load(test::SoundFontFile(contents))) state.SkipWithError("the bank did not load");
  // Bank and program are chosen before Publish, which takes the bank away from this function.
  bank->SetChannelBank(0, 0);
  bank->SetChannelProgram(0, 0);
  auto link = std::make_shared<SoundFontLink>();
  link->Publish(std::move(bank));
  std::vector<std::unique_ptr<test::ModuleBench>> voices;
  for (std::int32_t v = 0; v < kVoices; ++v) {
    std::unique_ptr<ug_base> player(ModuleFactory::Instance().CreateDspObject(u"Soundfont Player"));
    ModuleDescription description;
    description.link = link;
    player->SetupFromDescription(description);
    voices.push_back(std::make_unique<test::ModuleBench>(
        std::move(player), test::ModuleBench::Options{.hostBlock = kBlock, .capture = false}));
    // The player runs one block before its note, which is then stamped with the current clock; the
    // second run handles the note-on ahead of the timing.
    voices.back()->Run(kBlock);
    ug_base& m = voices.back()->Module();
    m.AddEvent(m.Events().Make(voices.back()->Clock(), kEventNoteOn, 0, kKey, 100));
    voices.back()->Run(kBlock);
  }
  std::vector<std::int16_t> samples = contents.samples[0].data;
  // The read reaches four samples past the position; the added zeros leave room beyond the
  // recording.
  samples.resize(samples.size() + 46, 0);
  HandVoices hand(samples);
  // Counting starts after the set-up, so building the bank, players and hand voices is left out.
  const long allocationsBefore = bench::allocationCount();
  TimeBesideHandLoop(
      state, kVoices, kChunk,
      [&](std::int32_t n) {
        for (auto& voice : voices) voice->Run(n);
      },
      [&](std::int32_t n) { hand.Run(n); });
  bench::reportAllocations(state, allocationsBefore);
}
BENCHMARK(BM_SoundFontPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon
