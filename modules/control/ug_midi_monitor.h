#pragma once
// "MIDI Monitor": one console line per MIDI message on "MIDI In", every channel shown: "C<ch> "
// and the message for channel messages ("C1 Note On  (60,100)", "C1 CC7:  5 - Volume",
// "C1 Bender  (8191) 0.999878"), system messages without the prefix ("F8 - CLOCK", a SysEx's
// first ten bytes). A line longer than 40 characters is broken once, the rest indented by 28
// blanks. Open prints "Sound ON". The module has no outputs and sleeps between messages.
//
// Threads: construction and Open on the GUI thread while the graph is built; messages on the
// audio thread, formatted without allocating.

#include <cstdint>
#include <span>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ConsoleText;

// Breaks a line of more than 40 characters once: the first 40, "\n", 28 blanks, the rest.
void WrapMidiMonitorLine(ConsoleText& line);
// The console text of one message, line break included.
void FormatMidiMonitorLine(std::span<const std::uint8_t> message, ConsoleText& text);

class ug_midi_monitor : public ug_base {
 public:
  void HandleEvent(TimedEvent* event) override;
  ug_base* Create() override { return new ug_midi_monitor; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

 private:
  std::int16_t channel_ = -1;  // shown in the pin list only: every channel is monitored
};

}  // namespace quillon
