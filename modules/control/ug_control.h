#pragma once
// Base of the modules that stand behind a panel control or carry a control's MIDI and patch
// settings: the control's MIDI controller, NRPN and program-change setting as plain pin variables
// (only the document side reads them) and the common pin block of the panel controls. The
// control's value arrives as pin events on its "patchValue" input, sent by the structure's
// parameter setter.
//
// Threads: pin lists while the graph is built; nothing of its own on the audio thread.

#include <cstdint>
#include <string>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_control : public ug_base {
 protected:
  // Channel, MIDI In, MIDI Out, MIDI Controller ID, Ignore Program Change, MIDI NRPN: the pins a
  // panel control lists before its own.
  void ListControlHead(PinList& pins);
  // Show Title On Panel, patchValue in and out (of the control's datatype), Hint: the pins after
  // its own.
  void ListControlTail(PinList& pins, std::int16_t* patchValue);
  void ListControlTail(PinList& pins, float* patchValue);
  void ListControlTail(PinList& pins, std::u16string* patchValue);

  std::int16_t midiControllerId_ = -1;
  std::int16_t midiNrpn_ = 0;
  bool ignoreProgramChange_ = false;
};

}  // namespace quillon
