/*
 * Converts pitch to frequency, opens shared coefficient tables and puts settled filters to sleep.
 */
#include "modules/signal/FilterShared.h"

#include <cmath>

#include "engine/master/LookupTable.h"
#include "engine/module/PinList.h"
#include "engine/module/ug_base.h"

namespace quillon {

// At 1 V per octave, h = 0.6 gives 440 x 2^1 = 880 Hz. Any scale other than kVoltPerKHz is read as
// per octave.
float PitchToHz(float h, std::int16_t scale) {
  if (scale == kVoltPerKHz) return 10000.0f * h;
  return 440.0f * std::exp2(10.0f * h - 5.0f);
}

void ListFreqScalePin(PinList& pins, std::int16_t* scale) {
  pins.EnumIn(u"Freq Scale", scale)
      .Default(u"0")
      .List(u"1 Volt/Octave, 1 Volt/kHz ")
      .Flags(PinFlag::minimised | PinFlag::audioInputMark)
      .Notes(u"Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

// Entry 256 is the middle, 5 V, and gives 440 Hz.
float TableEntryHz(std::int32_t i) {
  return 440.0f * std::exp2(10.0f * static_cast<float>(i) / 512.0f - 5.0f);
}

void FilterTable::Open(ug_base& module, const std::u16string& name, bool keyedByRate, Fill fill) {
  const float fs = module.SampleRate();
  // The rate is cut to a whole number, so 44100.5 and 44100 share one table; kAnyRate lets one
  // table serve all rates.
  const std::int32_t key = keyedByRate ? static_cast<std::int32_t>(fs) : kAnyRate;
  table_.Open(module, {name, key, kFilterTableSize},
              [&](LookupTable& t) { fill(t.FloatData(), fs); });
}

void CountDownHold(ug_base& module, std::int32_t count,
                   std::initializer_list<std::int32_t> outputs) {
  // Until the countdown has run out the filter keeps its process function.
  if (!module.CountDownStatic(count)) return;
  module.SetProcessFunction(&ug_base::SleepProcess);
  for (const std::int32_t pin : outputs)
    module.Plug(pin)->TransmitState(module.Clock() + count, kStateStatic);
}

}  // namespace quillon
