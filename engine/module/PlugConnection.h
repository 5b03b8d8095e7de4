#pragma once
// One wire between two DSP pins, listed by both; and the member a module binds to a MIDI output
// pin. Wires are made while the graph is built (GUI thread); MidiOutputPin::Send runs on the audio
// thread.

#include <cstdint>

namespace quillon {

class UPlug;

class PlugConnection {
 public:
  // Makes the wire and lists it on both pins.
  static PlugConnection* Join(UPlug* from, UPlug* to);
  // Removes it from both pins' lists (the caller frees it).
  void Detach();

  UPlug* from;  // the driving output
  UPlug* to;    // the driven input

 private:
  PlugConnection(UPlug* f, UPlug* t) : from(f), to(t) {}
};

class MidiOutputPin {
 public:
  // Sends one message, possibly in two byte runs, to every wire of the pin as a UET_EVENT_MIDI.
  // Nothing while the pin has no wire.
  void Send(std::int64_t time, const void* bytes, std::int32_t length, const void* bytes2 = nullptr,
            std::int32_t length2 = 0) const;

  UPlug* plug = nullptr;  // set when the output gets its first wire
};

}  // namespace quillon
