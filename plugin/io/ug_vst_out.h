#pragma once
// "VST Output": its audio inputs ("Audio", pin k serves host channel k) written into the host's
// output channels, replacing or adding as the host's call asks; the MIDI that reaches "MIDI In",
// collected for the host; and the 50 ms fade-out that brings the plug-in to silence before the
// graph is rebuilt. A MIDI device without a "Channel" pin: its filter stays at all channels, so
// every message but an empty one passes to the FIFO.
//
// Threads: Open and Close on the GUI thread while no block runs; the rest on the audio thread.

#include <cstdint>
#include <vector>

#include "engine/queue/TimedMidiFifo.h"
#include "modules/control/ug_midi_device.h"

namespace quillon {

class IHostIoPort;

class ug_vst_out : public ug_midi_device {
 public:
  // Room for 4,096 short messages (16-byte records) in one block, so that a dense sequencer or a
  // burst of host MIDI passed through loses no note-off (1 KiB held about 60).
  static constexpr std::int32_t kFifoBytes = 64 * 1024;
  static constexpr float kFadeMilliseconds = 50.0f;

  ug_vst_out();
  ug_base* Create() override { return new ug_vst_out; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Close() override;
  // Into the FIFO with its time; a record that does not fit is dropped.
  void OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) override;

  // The same channel rule as "VST Input".
  void SetHostBuffers(float* const* channels, std::int32_t count);
  // Out: towards silence; in: back to full gain. The ramp from 1 to 0 takes 50 ms.
  void StartFade(bool fadeOut);
  TimedMidiFifo& Fifo() { return fifo_; }
  float Gain() const { return gain_; }

 private:
  // Picks copy, add or fade for the state and the host's call, then runs it.
  void Select(std::int32_t offset, std::int32_t count);
  void Copy(std::int32_t offset, std::int32_t count);
  void Add(std::int32_t offset, std::int32_t count);
  void Fade(std::int32_t offset, std::int32_t count);
  bool Replacing() const;
  const float* Input(std::size_t pin, std::int32_t offset) const;

  TimedMidiFifo fifo_{kFifoBytes};
  std::vector<UPlug*> audio_;
  // Per audio pin: fed by a real wire. Read at Open: wires change only while the graph is built.
  std::vector<bool> wired_;
  std::vector<float*> channels_;
  IHostIoPort* port_ = nullptr;
  float gain_ = 1.0f;
  float target_ = 1.0f;
  float step_ = 0.0f;
};

}  // namespace quillon
