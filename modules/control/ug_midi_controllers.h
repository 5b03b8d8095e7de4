#pragma once
// "Controllers": MIDI controller, channel-pressure and pitch-bend messages (of the channel that
// "Channel" selects) as control voltages. Each of the four "Type" pins picks the controller of one
// "Controller" output, with 14-bit resolution where the controller has a low byte (type + 32,
// below 64): MSB 127 with LSB 0 is 10 V, the largest value 10.078 V. "Aftertouch" is pressure /
// 127, "Bender" ((MSB - 64) x 128 + LSB) / 8192 (-10 V to just under 10 V). Every change glides
// linearly over 1/60 s. A "Type" of "<none>" follows nothing; data bytes are taken as 7-bit;
// messages too short for their kind are ignored.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <array>
#include <cstdint>
#include <span>

#include "engine/module/SmoothedOutput.h"
#include "modules/control/ug_midi_device.h"

namespace quillon {

class ug_midi_controllers : public ug_midi_device {
 public:
  static constexpr std::int32_t kControllerOutputs = 4;

  ug_base* Create() override { return new ug_midi_controllers; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Resume() override;
  void OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) override;

  // Process function.
  void ProcessOutputs(std::int32_t offset, std::int32_t count);

 private:
  enum Output { kAftertouch, kBender, kFirstController };
  void SetOutput(std::int64_t time, std::int32_t output, float value);
  void OnController(std::int64_t time, std::int32_t number, std::int32_t value);

  std::array<std::int16_t, kControllerOutputs> types_{1, 2, 3, 4};
  std::array<std::int16_t, kControllerOutputs> values_{};
  std::array<float*, 2 + kControllerOutputs> buffers_{};
  std::array<SmoothedOutput, 2 + kControllerOutputs> outputs_{
      SmoothedOutput{SmoothedOutput::kLinear, 1}, SmoothedOutput{SmoothedOutput::kLinear, 1},
      SmoothedOutput{SmoothedOutput::kLinear, 1}, SmoothedOutput{SmoothedOutput::kLinear, 1},
      SmoothedOutput{SmoothedOutput::kLinear, 1}, SmoothedOutput{SmoothedOutput::kLinear, 1}};
  std::int32_t rampSamples_ = 1;
};

}  // namespace quillon
