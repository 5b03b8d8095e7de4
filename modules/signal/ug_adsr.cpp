/*
 * Configures the shared segment engine as three segments: 0 goes to a fixed level, 1 goes to a
 * level pin and is held, 2 falls to 0. The constructor sets the segment numbers and fixed levels.
 * Open then maps the rate pins and the one level pin by position, so the pin list must keep the
 * order of the Pin enum, and the base Open leaves the engine idle.
 */
#include "modules/signal/ug_adsr.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_adsr, u"ADSR", 402, 144, ModuleFlag::onStructure);

ug_adsr::ug_adsr() {
  sustainSegment_ = 1;
  endSegment_ = 2;
  segmentCount_ = 3;
  fixedLevels_[0] = 1.0f;
  fixedLevels_[2] = 0.0f;
}

void ug_adsr::ListInterface(PinList& pins) {
  pins.AudioIn(u"Gate", &gate_)
      .Default(u"1")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Triggers the Attack phase when greater then 0 V ");
  pins.AudioIn(u"Attack")
      .Default(u"0")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Controls the rate of the attack, 0 V is quickest, 10 V slowest");
  pins.AudioIn(u"Decay").Default(u"5").Flags(PinFlag::audioInputMark).Notes(u"The Decay rate");
  pins.AudioIn(u"Sustain")
      .Default(u"7")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"The 'hold' level, while the gate is high (key is down)");
  pins.AudioIn(u"Release").Default(u"4").Flags(PinFlag::audioInputMark).Notes(u"The Release rate");
  pins.AudioIn(u"Overall Level", &overallIn_)
      .Default(u"10")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Controls the overall output level.  Handy for adding Velocity sensitivity");
  pins.AudioOut(u"Signal Out", &out_).Default(u"0");
}

std::int32_t ug_adsr::Open() {
  ratePlugs_[0] = Plug(kAttack);
  ratePlugs_[1] = Plug(kDecay);
  ratePlugs_[2] = Plug(kRelease);
  // Level entries 0 and 2 stay null: segment 0 takes its target from fixedLevels_, where 1.0 is 10
  // V, and segment 2 is the end segment, whose target is 0.
  levelPlugs_[1] = Plug(kSustain);
  return ug_envelope_base::Open();
}

}  // namespace quillon
