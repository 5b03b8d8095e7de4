// "Knob Probe": a module of the probe plug-in that makes a patch parameter of range 0..1 audible
// and offers it to the panel, as a panel knob's DSP half does: "Level" (the parameter) steps its
// audio output at the sample the value arrives, and the GUI output "Level" is bound to the same
// parameter, so that a GUI module wired to it edits the parameter.
#include "engine/module/ModuleClass.h"
#include "engine/module/SmoothedOutput.h"
#include "tests/plugin/support/KnobProject.h"

namespace quillon::test {
namespace {
namespace knob_probe {

class KnobProbe : public ug_base {
 public:
  ug_base* Create() override { return new KnobProbe; }
  void ListInterface(PinList& pins) override {
    pins.FloatIn(u"Level", &level_).Default(u"0").Flags(PinFlag::parameter);
    pins.AudioOut(u"Level Out");
    pins.FloatOut(u"Level").Flags(PinFlag::parameter | PinFlag::gui | PinFlag::isPrivate);
  }
  std::int32_t Open() override {
    ug_base::Open();
    out_.Open(Plug(kKnobProbeLevelOut));
    SetProcessFunction(&KnobProbe::Render);
    return 0;
  }
  void Resume() override {
    ug_base::Resume();
    out_.Resume();
  }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) override {
    if (plug->index == kKnobProbeLevel) out_.SetValueRamped(time, level_, 0);
    SetProcessFunction(&KnobProbe::Render);
  }
  void Render(std::int32_t offset, std::int32_t count) {
    bool canSleep = true;
    out_.Process(offset, count, canSleep);
    if (canSleep) SetProcessFunction(&ug_base::SleepProcess);
  }

 private:
  float level_ = 0.0f;
  SmoothedOutput out_{SmoothedOutput::kJump, 0};
};

}  // namespace knob_probe
}  // namespace

QUILLON_REGISTER_MODULE(knob_probe::KnobProbe, u"Knob Probe", -1, -1, ModuleFlag::onStructure);

}  // namespace quillon::test
