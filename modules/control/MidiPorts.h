#pragma once
// "MIDI In" and "MIDI Out": the project's MIDI port modules. In the plug-in the host's MIDI runs
// through the shell's host input and output modules, so these are inert ports: "MIDI In" sends
// only what code outside the graph queues on it (nothing in the plug-in does), "MIDI Out" drops
// whatever reaches it. Neither ever sleeps.
//
// Threads: construction and Open on the GUI thread while the graph is built; QueueMidi and the
// rest on the audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "engine/module/PlugConnection.h"
#include "engine/queue/TimedMidiFifo.h"

namespace quillon {

class ug_midi_in : public ug_base {
 public:
  static constexpr std::int32_t kQueueBytes = 1024;

  ug_base* Create() override { return new ug_midi_in; }
  void ListInterface(PinList& pins) override;
  // Sends the queued messages that fall inside this sub-block on "MIDI Data", in queue order,
  // never before the sub-block start nor before the message sent before them; then the base.
  void Process(std::int32_t offset, std::int32_t count) override;
  // One message at a sample time; false when the queue has no room for it (dropped).
  bool QueueMidi(std::int64_t time, const std::uint8_t* bytes, std::int32_t length);

 private:
  void SendDue(std::int64_t end);

  MidiOutputPin midiOut_;
  TimedMidiFifo queue_{kQueueBytes};
};

class ug_midi_out : public ug_base {
 public:
  ug_base* Create() override { return new ug_midi_out; }
  void ListInterface(PinList& pins) override;
};

}  // namespace quillon
