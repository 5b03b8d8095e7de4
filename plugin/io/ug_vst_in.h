#pragma once
// "VST Input": the host's input channels as audio outputs ("Audio", one pin per used host
// channel; pin k serves channel k) and the host's MIDI as "MIDI Out". The plug-in object hands it
// the channel pointers at the start of every block; each sub-block copies its share and moves on.
//
// Threads: Open and Close on the GUI thread while no block runs; the rest on the audio thread.

#include <cstdint>
#include <vector>

#include "engine/module/ModuleClass.h"
#include "engine/module/PlugConnection.h"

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
  // A host MIDI message into the graph at `time`.
  void SendMidi(std::int64_t time, const void* bytes, std::int32_t length) {
    midiOut_.Send(time, bytes, length);
  }
  std::int32_t AudioPinCount() const { return static_cast<std::int32_t>(audio_.size()); }
  // Room in the event pool for a whole block of host MIDI at every module that reads it.
  void CountEventDemand(EventDemand& demand) const override;

  // Host MIDI messages one block may bring without losing any.
  static constexpr std::int32_t kHostEventsPerBlock = 16384;

 private:
  void Copy(std::int32_t offset, std::int32_t count);

  MidiOutputPin midiOut_;
  std::vector<UPlug*> audio_;
  std::vector<const float*> channels_;
  IHostIoPort* port_ = nullptr;
};

}  // namespace quillon
