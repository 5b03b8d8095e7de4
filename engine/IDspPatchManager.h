#pragma once
// The DSP side of a structure's patch manager, as far as the structure itself uses it: the
// program and channel messages from the GUI, the MIDI channel, host controls that its parameters
// supply and the host-parameter index built when the engine starts. Voice starts reach it as the
// voice list's listener. The patch manager proper extends this interface with the parameter,
// controller and preset operations.
//
// Threads: ConnectHostControl and BuildHostParameterIndex while the graph is built and opened;
// OnQueMessage, GetMidiChannel and the voice notices on the audio thread.

#include <cstdint>

#include "engine/voices/IVoiceListener.h"

namespace quillon {

class UPlug;
class my_input_stream;

class IDspPatchManager : public IVoiceListener {
 public:
  virtual void BuildHostParameterIndex() = 0;
  // "setp" and the other messages addressed to the structure's patch memory.
  virtual void OnQueMessage(std::int32_t id, my_input_stream& stream) = 0;
  // The parameter bound to that host control takes the pin; false when none is.
  virtual bool ConnectHostControl(std::int32_t hostControl, UPlug* pin) = 0;
  // -1 for all channels, else 0..15.
  virtual std::int32_t GetMidiChannel() = 0;
};

}  // namespace quillon
