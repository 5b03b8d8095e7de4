// Note handling with every voice of the largest structure (128 + 32 voices) busy, so that every
// note scans all voices and steals; and a smoothed output rendering a cubic ramp.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/master/QnAudioMaster.h"
#include "engine/module/SmoothedOutput.h"
#include "engine/module/ug_base.h"
#include "engine/voices/VoiceList.h"
#include "tests/support/BareVoiceList.h"
#include "tests/support/FakeShell.h"

namespace quillon {
namespace {

constexpr DspFlags kClonedNoteSource = DspFlag::perVoice | DspFlag::polyPathEnd |
                                       DspFlag::neverSuspend | DspFlag::runsEarly |
                                       DspFlag::clonedPerVoice | DspFlag::noteSourceSetsMuteMode;

class NoteSource : public ug_base {
 public:
  NoteSource() { SetFlags(kClonedNoteSource); }
};

// A structure that only clones its note source into every voice.
class BusyVoices : public test::BareVoiceList {
 public:
  explicit BusyVoices(QnAudioMaster& engine) {
    auto source = std::make_unique<NoteSource>();
    source->SetAudioMaster(&engine);
    AddModuleToLastVoice(std::move(source));
    SetPolyphony(kMaxPolyphony);
    SetReserveVoices(kMaxReserveVoices);
    CreateVoices();
    for (const auto& v : Voices()) v->audioMaster = &engine;
  }
  // What the voice monitors and the engine would do meanwhile: stolen voices end, events are
  // handled.
  void Settle(std::int64_t time) {
    for (const auto& v : Voices()) {
      if (v->state == Voice::kCut) v->Deactivate(time);
      v->noteSource->ClearEvents();
    }
  }

 protected:
  std::unique_ptr<ug_base> CloneModule(ug_base& prototype, CloneMap&) override {
    auto clone = std::make_unique<NoteSource>();
    clone->SetAudioMaster(prototype.AudioMaster());
    return clone;
  }
};

// One note on and one note off, every voice sounding; stolen voices end every 16 notes.
void BM_NoteOnOffAllVoicesBusy(benchmark::State& state) {
  const auto mode = static_cast<std::int32_t>(state.range(0));
  test::FakeShell shell;
  QnAudioMaster engine(44100.0f, &shell);
  BusyVoices voices(engine);
  std::int64_t time = 0;
  for (std::int32_t k = 0; k < voices.GetVoiceCount(); ++k)
    voices.NoteOn(time++, k % 128, 100, mode, -1);
  std::int32_t key = 0;
  for (auto _ : state) {
    voices.NoteOn(time, key, 90, mode, -1);
    voices.NoteOff(time + 1, (key + 64) % 128, 0.0f, mode);
    time += 2;
    key = (key + 1) % 128;
    if (key % 16 == 0) voices.Settle(time);
  }
  voices.Settle(time);
}
BENCHMARK(BM_NoteOnOffAllVoicesBusy)->Arg(kSoftSteal)->Arg(kHardSteal)->Arg(kOverlap);

class Owner : public ug_base {};

// One internal block of a cubic ramp that never ends.
void BM_SmoothedOutputCubicRampBlock(benchmark::State& state) {
  test::FakeShell shell;
  QnAudioMaster engine(44100.0f, &shell);
  Owner owner;
  owner.SetAudioMaster(&engine);
  UPlug* plug = owner.AddPlug(std::make_unique<UPlug>(&owner, kDirOut, kDtAudio));
  plug->AllocateBuffer();
  SmoothedOutput out(SmoothedOutput::kCubic, 0);
  out.Open(plug);
  out.SetValueRamped(0, 1.0f, 1 << 30);
  const std::int32_t block = engine.BlockSize();
  for (auto _ : state) {
    bool canSleep = true;
    out.Process(0, block, canSleep);
    benchmark::DoNotOptimize(plug->GetSamplePtr()[block - 1]);
  }
  state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_SmoothedOutputCubicRampBlock);

}  // namespace
}  // namespace quillon
