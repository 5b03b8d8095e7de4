/*
 * Turns float events into an audio signal by giving each value to a SmoothedOutput as its target.
 * OnPlugStateChange picks the ramp length and installs ProcessOutput, which renders until the
 * output has settled and then puts the module back to sleep.
 */
#include "modules/control/ug_float_to_volts.h"

namespace quillon {
namespace {
constexpr std::int32_t kFloatIn = 1, kVoltsOut = 2;
enum Smoothing : std::int16_t { kNone = 0, kFast = 1, kSmooth = 2 };
constexpr std::int32_t kFastRamp = 4;
}  // namespace

QUILLON_REGISTER_RECORD_MODULE(ug_float_to_volts, u"FloatToVolts", 141, 299,
                               ModuleFlag::onStructure);

ug_float_to_volts::ug_float_to_volts() : output_(SmoothedOutput::kLinear, kFastRamp) {}

void ug_float_to_volts::ListInterface(PinList& pins) {
  pins.EnumIn(u"Smoothing", &smoothing_).Default(u"2").List(u"None,Fast (4 samp),Smooth (30ms)");
  pins.FloatIn(u"Float In", &value_);
  pins.AudioOut(u"Volts Out");
}

std::int32_t ug_float_to_volts::Open() {
  ug_base::Open();
  output_.Open(Plug(kVoltsOut));
  SetProcessFunction(&ug_base::SleepProcess);
  return 0;
}

void ug_float_to_volts::Resume() {
  ug_base::Resume();
  output_.Resume();
}

void ug_float_to_volts::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  // A new smoothing applies from the next value.
  if (plug->index != kFloatIn) return;
  // A length of 0 is a step; it stays for kNone and at time 0, so a start value does not glide in.
  std::int32_t ramp = 0;
  if (time != 0 && smoothing_ == kFast) ramp = kFastRamp;
  // Integer division: 44100 / 32 gives 1378 samples.
  if (time != 0 && smoothing_ == kSmooth) ramp = static_cast<std::int32_t>(SampleRate()) / 32;
  // Samples hold a tenth of the volts, so 5 V is written as 0.5.
  output_.SetValueRamped(time, value_ * 0.1f, ramp);
  SetProcessFunction(&ug_float_to_volts::ProcessOutput);
}

void ug_float_to_volts::ProcessOutput(std::int32_t offset, std::int32_t count) {
  bool canSleep = true;
  output_.Process(offset, count, canSleep);
  if (canSleep) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
