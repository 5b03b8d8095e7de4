#pragma once
// "VST Input": the host's input channels as audio outputs ("Audio", one pin per used host
// channel; pin k serves channel k) and the host's MIDI as "MIDI Out". The plug-in object hands it
// the channel pointers at the start of every block; each sub-block copies its share and moves on.
// Host MIDI goes into the graph while the block's allowance and the event pool have room; the
// rest waits in a spill, in order, and goes in at the start of the next blocks (late, never lost),
// while the pool asks the GUI thread for more events.
//
// Threads: Open and Close on the GUI thread while no block runs; the rest on the audio thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/module/ModuleClass.h"
#include "engine/module/PlugConnection.h"
#include "engine/queue/TimedMidiFifo.h"

namespace quillon {

class IHostIoPort;

class ug_vst_in : public ug_base {
 public:
  ug_base* Create() override { return new ug_vst_in; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Close() override;

  // Pin k reads channel k when k < count, else channel 0; a pin without a wire, or with no host
  // channel at all, reads nothing (its output stays silent).
  void SetHostBuffers(float* const* channels, std::int32_t count);
  // A new block begins at `now`: spilled messages go into the graph first, as room allows.
  void BeginHostBlock(std::int64_t now);
  // A host MIDI message into the graph at `time`, or into the spill when the block's allowance
  // or the pool is used up, or earlier messages still wait there. False only when the spill is
  // full too (the message is then lost, and counted by the pool).
  bool SendMidi(std::int64_t time, const void* bytes, std::int32_t length);
  std::int32_t AudioPinCount() const { return static_cast<std::int32_t>(audio_.size()); }
  // Room in the event pool for a block's allowance of host MIDI at every module that reads it.
  void CountEventDemand(EventDemand& demand) const override;

  // Host MIDI messages one block takes in. A player or a sequencer sends far fewer; a MIDI cable
  // carries about one a millisecond.
  static constexpr std::int32_t kHostEventsPerBlock = 2048;
  // Room for a burst of 16,383 short messages (16-byte records) beyond the block's allowance:
  // 256 KiB, touched when the graph opens.
  static constexpr std::int32_t kSpillBytes = 16384 * 16;

 private:
  void Copy(std::int32_t offset, std::int32_t count);
  bool Deliver(std::int64_t time, const void* bytes, std::int32_t length, const void* bytes2,
               std::int32_t length2);

  MidiOutputPin midiOut_;
  std::unique_ptr<TimedMidiFifo> spill_;  // made by Open
  std::int32_t deliveredThisBlock_ = 0;
  std::vector<UPlug*> audio_;
  std::vector<const float*> channels_;
  IHostIoPort* port_ = nullptr;
};

}  // namespace quillon
