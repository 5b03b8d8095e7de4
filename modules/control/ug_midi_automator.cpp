/*
 * Registers a module and its pins so that a structure holding it owns a DSP container; the class
 * has no processing of its own, and both the constructor and Open leave it asleep.
 */
#include "modules/control/ug_midi_automator.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_midi_automator, u"MIDI Automator", 490, 32829,
                        ModuleFlag::ownDspContainer | ModuleFlag::onStructure);

ug_midi_automator::ug_midi_automator() {
  AddFlags(DspFlag::runsEarly);
  SetProcessFunction(&ug_base::SleepProcess);
}

void ug_midi_automator::ListInterface(PinList& pins) {
  // The list starts at -1 and counts on from there, so the entry "1" is stored as 0 and "16" as
  // 15.
  pins.EnumIn(u"Channel", &channel_)
      .List(u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
      .Default(u"-1")
      .Notes(u"MIDI Channel selection")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange);
  pins.MidiIn(u"MIDI In")
      .Default(u"0")
      .Notes(u"Use this to automate the controls from a MIDI sequence");
  pins.MidiOut(u"MIDI Out", &midiOut_)
      .Notes(u"Sends MIDI controller messages when control is changed");
  pins.MidiOut(u"Hidden Output", &hiddenOut_)
      .Default(u"0")
      .Private()
      .Notes(u"Allows routing setup to position this ug correctly in sortorder");
  pins.BoolIn(u"Send All On Patch Change", &sendAll_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(
          u"Sends all MIDI Controllers when patch changes, usefull when using QN as a front-end "
          u"for imbedded VSTs");
}

std::int32_t ug_midi_automator::Open() {
  ug_base::Open();
  // Set after the base Open, so this is the function in force when Open returns.
  SetProcessFunction(&ug_base::SleepProcess);
  return 0;
}

}  // namespace quillon
