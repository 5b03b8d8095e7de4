#pragma once
// "KeyBoard": the DSP side of the panel's piano keyboard. Its GUI notifications (code 3 key down,
// code 4 key up) queue note messages, which go out on "MIDI Out" in the order the GUI made them,
// all at the start of the next block part: note-on [90+ch key&7F 5A], note-off [80+ch key&7F 40]
// (a negative key up is ignored); ch is "Channel" when it is a channel 1 to 16, else the first.
// Sleeps whenever nothing is queued.
//
// Threads: audio thread (notifications arrive as events).

#include <array>
#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "engine/module/PlugConnection.h"

namespace quillon {

class ug_midi_keyboard : public ug_base {
 public:
  static constexpr std::int32_t kKeyDown = 3;
  static constexpr std::int32_t kKeyUp = 4;
  // More presses than this between two blocks are sent at once, in order.
  static constexpr std::size_t kQueueLength = 128;

  ug_midi_keyboard();
  ug_base* Create() override { return new ug_midi_keyboard; }
  void ListInterface(PinList& pins) override;
  void OnGuiNotify(std::int32_t code, std::int32_t value) override;

  // Process function.
  void FlushMessages(std::int32_t offset, std::int32_t count);

 private:
  void Queue(std::uint8_t kind, std::int32_t key, std::uint8_t velocity);
  void SendQueued();

  struct Message {
    std::uint8_t bytes[3];
  };
  std::array<Message, kQueueLength> queue_{};
  std::size_t queued_ = 0;
  MidiOutputPin midiOut_;
  std::int16_t channel_ = 0;
};

}  // namespace quillon
