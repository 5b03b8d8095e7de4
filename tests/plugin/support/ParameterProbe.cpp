// "Parameter Probe": a module of the probe plug-in (quillon.so's libraries plus this file) that
// makes the values its inputs receive audible. "Level" is bound to a patch parameter, "Time/BPM"
// and "Time/TransportPlaying" to the host's tempo and transport; each steps its audio output at
// the sample its value arrives: Level / 100, BPM / 1000, and 1 while the transport plays. A Level
// of exactly 100 makes the module throw on the audio thread, as a faulty module would; a Level that
// moves to exactly 25 from another value asks the engine for a rebuild, as a module that changed
// its pins does (the rebuilt probe's first value asks nothing, so rebuilds do not repeat).
#include <stdexcept>

#include "engine/master/IQnAudioMaster.h"
#include "engine/module/ModuleClass.h"
#include "engine/module/SmoothedOutput.h"
#include "tests/plugin/support/ProbeProject.h"

namespace quillon::test {
namespace {

class ParameterProbe : public ug_base {
 public:
  ug_base* Create() override { return new ParameterProbe; }
  void ListInterface(PinList& pins) override {
    pins.FloatIn(u"Level", &level_).Default(u"0").Flags(PinFlag::parameter);
    pins.FloatIn(u"Time/BPM", &tempo_)
        .Default(u"0")
        .Flags(PinFlag::hostConnected | PinFlag::isPrivate);
    pins.BoolIn(u"Time/TransportPlaying", &playing_)
        .Default(u"0")
        .Flags(PinFlag::hostConnected | PinFlag::isPrivate);
    pins.AudioOut(u"Level Out");
    pins.AudioOut(u"Tempo Out");
    pins.AudioOut(u"Transport Out");
  }
  std::int32_t Open() override {
    ug_base::Open();
    levelOut_.Open(Plug(kProbeLevelOut));
    tempoOut_.Open(Plug(kProbeTempoOut));
    transportOut_.Open(Plug(kProbeTransportOut));
    SetProcessFunction(&ParameterProbe::Render);
    return 0;
  }
  void Resume() override {
    ug_base::Resume();
    levelOut_.Resume();
    tempoOut_.Resume();
    transportOut_.Resume();
  }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) override {
    if (plug->index == kProbeLevel) {
      levelOut_.SetValueRamped(time, level_ / 100.0f, 0);
      if (heard_ && level_ == kProbeRestartLevel && lastLevel_ != level_)
        AudioMaster()->RequestRestart();
      heard_ = true;
      lastLevel_ = level_;
    }
    if (plug->index == kProbeTempo) tempoOut_.SetValueRamped(time, tempo_ / 1000.0f, 0);
    if (plug->index == kProbeTransport)
      transportOut_.SetValueRamped(time, playing_ ? 1.0f : 0.0f, 0);
    SetProcessFunction(&ParameterProbe::Render);
  }
  void Render(std::int32_t offset, std::int32_t count) {
    if (level_ == kProbeThrowingLevel) throw std::runtime_error("probe asked to fail");
    bool canSleep = true;
    levelOut_.Process(offset, count, canSleep);
    tempoOut_.Process(offset, count, canSleep);
    transportOut_.Process(offset, count, canSleep);
    if (canSleep) SetProcessFunction(&ug_base::SleepProcess);
  }

 private:
  float level_ = 0.0f;
  float tempo_ = 0.0f;
  bool playing_ = false;
  bool heard_ = false;
  float lastLevel_ = 0.0f;
  SmoothedOutput levelOut_{SmoothedOutput::kJump, 0};
  SmoothedOutput tempoOut_{SmoothedOutput::kJump, 0};
  SmoothedOutput transportOut_{SmoothedOutput::kJump, 0};
};

}  // namespace

QUILLON_REGISTER_MODULE(ParameterProbe, u"Parameter Probe", -1, -1, ModuleFlag::onStructure);

}  // namespace quillon::test
