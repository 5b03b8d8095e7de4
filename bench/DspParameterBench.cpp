// DSP-side patch parameters on the audio thread: a MIDI controller value routed through the
// controller map into a parameter and on to its bound modules as events, and the values block
// that reports per-voice changes to the GUI. "allocs" is the number of heap allocations per
// iteration; both paths must stay at 0.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/master/QnAudioMaster.h"
#include "engine/patch/DspPatchManager.h"
#include "engine/patch/IPatchStructure.h"
#include "engine/patch/dsp_patch_parameter.h"
#include "engine/module/ug_base.h"
#include "tests/support/FakeShell.h"
#include "tests/support/QuietPatchServices.h"

namespace quillon {
namespace {

using bench::allocationCount;
using bench::reportAllocations;

// A structure with a parameter setter and nothing else.
class BenchStructure final : public test::QuietPatchServices<IPatchStructure> {
 public:
  explicit BenchStructure(IQnAudioMaster* engine) : engine_(engine) {
    setter_.SetAudioMaster(engine);
  }
  IQnAudioMaster* AudioMaster() override { return engine_; }
  std::int32_t Handle() override { return 1; }
  std::int64_t TranslateTime(ug_base*, std::int64_t time) override { return time; }
  std::int32_t VoiceCount() override { return 1; }
  void NoteOn(std::int64_t, std::int32_t, std::int32_t, std::int32_t) override {}
  std::int32_t FindVoiceForKey(std::int32_t) override { return kNoVoice; }
  void VoiceNoteOff(std::int64_t, std::int32_t, std::int32_t) override {}
  void SetVoiceReleaseTime(std::int32_t, std::int64_t) override {}
  void ReleaseAllVoices(std::int64_t) override {}
  void SendProgramChangeToVoices(std::int32_t) override {}
  ug_base* GetParameterSetter() override { return &setter_; }

 private:
  IQnAudioMaster* engine_;
  ug_base setter_;
};

class NullStream final : public my_output_stream {
 public:
  void Write(const void*, std::int32_t count) override { bytes += count; }
  long bytes = 0;
};

// 64 parameters on 64 controllers; the routed one drives `modules` inputs.
void BM_ControllerToBoundModules(benchmark::State& state) {
  test::FakeShell shell;
  QnAudioMaster engine(44100.0f, &shell);
  BenchStructure structure(&engine);
  std::vector<std::unique_ptr<ug_base>> modules;
  {
    DspPatchManager manager(&structure);
    for (std::int32_t cc = 0; cc < 64; ++cc) {
      dsp_patch_parameter_base* p = manager.CreateParameter(22);
      p->RegisterHandle(100 + cc);
      p->CreateStorage(128, 1);
      p->SetAutomation(0x02000000 | cc);
    }
    dsp_patch_parameter_base* routed = manager.FindParameter(100 + 7);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      auto m = std::make_unique<ug_base>();
      m->SetAudioMaster(&engine);
      m->AddPlug(std::make_unique<UPlug>(m.get(), kDirIn, kDtFloat))->AllocateBuffer();
      routed->ConnectPlug(m->Plug(0));
      modules.push_back(std::move(m));
    }
    float value = 0.0f;
    const long before = allocationCount();
    for (auto _ : state) {
      value = value > 0.5f ? 0.0f : value + 0.001f;
      manager.OnMidiController(0, 0x02000007, value);
      for (auto& m : modules) m->ClearEvents();
    }
    reportAllocations(state, before);
    shell.DspToGuiQueue().Reset();
  }
  modules.clear();
}
BENCHMARK(BM_ControllerToBoundModules)->Arg(1)->Arg(16);

// Every voice of a per-voice parameter changed, then reported in one block.
void BM_PerVoiceValuesBlock(benchmark::State& state) {
  test::FakeShell shell;
  QnAudioMaster engine(44100.0f, &shell);
  BenchStructure structure(&engine);
  DspPatchManager manager(&structure);
  dsp_patch_parameter_base* p = manager.CreateParameter(22);
  p->RegisterHandle(100);
  p->SetPolyphonic(true);
  p->CreateStorage(128, 128);
  NullStream out;
  float value = 0.0f;
  const long before = allocationCount();
  for (auto _ : state) {
    value = value > 0.5f ? 0.0f : value + 0.001f;
    for (std::int32_t voice = 0; voice < 128; ++voice) p->SetNormalizedAt(0, voice, value);
    p->WriteMessage(out, p->MessageSize(interThreadQue::kDspToGuiRingSize - 13));
  }
  reportAllocations(state, before);
  benchmark::DoNotOptimize(out.bytes);
  shell.DspToGuiQueue().Reset();
}
BENCHMARK(BM_PerVoiceValuesBlock);

// One value of one voice changed among 128 voices x 128 programs, then reported: the cost must
// follow the one dirty value, not the 16,384 dirty bits.
void BM_PerVoiceOneValueReported(benchmark::State& state) {
  test::FakeShell shell;
  QnAudioMaster engine(44100.0f, &shell);
  BenchStructure structure(&engine);
  DspPatchManager manager(&structure);
  dsp_patch_parameter_base* p = manager.CreateParameter(22);
  p->RegisterHandle(100);
  p->SetPolyphonic(true);
  p->CreateStorage(128, 128);
  NullStream out;
  float value = 0.0f;
  std::int32_t voice = 0;
  const long before = allocationCount();
  for (auto _ : state) {
    value = value > 0.5f ? 0.0f : value + 0.001f;
    voice = (voice + 37) % 128;
    p->SetNormalizedAt(0, voice, value);
    p->WriteMessage(out, p->MessageSize(interThreadQue::kDspToGuiRingSize - 13));
  }
  reportAllocations(state, before);
  benchmark::DoNotOptimize(out.bytes);
  shell.DspToGuiQueue().Reset();
}
BENCHMARK(BM_PerVoiceOneValueReported);

}  // namespace
}  // namespace quillon
