#pragma once
// "MIDI Automator": a module a project may place to keep its structure's own DSP container and
// patch memory. It sorts early like a MIDI device, ignores every MIDI message it receives and never
// writes its outputs; the structure's patch automator does the work.

#include "engine/module/ModuleClass.h"
#include "engine/module/PlugConnection.h"

namespace quillon {

class ug_midi_automator : public ug_base {
 public:
  ug_midi_automator();
  ug_base* Create() override { return new ug_midi_automator; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

 private:
  std::int16_t channel_ = -1;
  bool sendAll_ = false;
  MidiOutputPin midiOut_;
  MidiOutputPin hiddenOut_;
};

}  // namespace quillon
