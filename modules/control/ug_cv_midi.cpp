/*
 * Turns the edges of a gate signal into note messages. A settled gate is judged once in
 * OnPlugStateChange and a streaming one sample by sample in ScanGate; both end in SetGate, which
 * does nothing unless the level differs from gateHigh_. SetGate reads pitch and velocity at the
 * module's clock, so the clock must stand on the edge before the call. The key sent is kept in
 * lastNote_, so the note-off names the same key even when the pitch has moved since.
 */
#include "modules/control/ug_cv_midi.h"

#include <cmath>

#include "engine/midi/MidiStatus.h"
#include "modules/control/ug_midi_device.h"

namespace quillon {
namespace {
constexpr std::int32_t kGate = 0, kPitch = 1, kVelocity = 2;
constexpr float kKhzPerA440 = 2.2727273f;  // 1000 / 440
bool IsHigh(float gate) { return gate > 0.0f; }
// The input's sample at the module's clock; 0 for an input without samples.
float ValueNow(const UPlug& plug) { return plug.GetSamplePtr() ? plug.GetValue() : 0.0f; }
}  // namespace

QUILLON_REGISTER_MODULE(ug_cv_midi, u"Trigger to MIDI", 484, 292, ModuleFlag::onStructure);

std::int32_t PitchToMidiNote(float pitch, FreqScale scale) {
  const float volts = pitch * 10.0f;
  // In the octave branch the extra half turns the truncation below into rounding: 5 V gives 69.5
  // and key 69, 5.05 V gives 70.1 and key 70.
  const float note = scale == kVoltPerKHz ? 12.0f * std::log2(volts * kKhzPerA440) + 69.0f
                                          : (volts - 5.0f) * 12.0f + 69.5f;
  // The logarithm of zero or of a negative voltage is not finite. NaN would pass both range checks
  // below and reach the integer cast, where its result is undefined.
  if (!std::isfinite(note)) return 0;
  if (note <= 0.0f) return 0;
  if (note >= 127.0f) return 127;
  return static_cast<std::int32_t>(note);
}

std::int32_t LevelToVelocity(float level) {
  const float v = level * 127.0f;
  // Negated so that NaN, which fails the comparison, lands here too. The floor is 1 because a
  // note-on of velocity 0 means note-off; 5 V is level 0.5, so 63.5 is sent as 63.
  if (!(v >= 1.0f)) return 1;
  if (v >= 127.0f) return 127;
  return static_cast<std::int32_t>(v);
}

void ug_cv_midi::ListInterface(PinList& pins) {
  pins.AudioIn(u"Gate", &gate_)
      .Default(u"0")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Triggers the Note on message");
  pins.AudioIn(u"Pitch", &pitch_)
      .Default(u"5")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Sets the note pitch");
  pins.AudioIn(u"Velocity", &velocity_)
      .Default(u"5")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Sets the note velocity");
  pins.EnumIn(u"Channel", &channel_)
      .List(ug_midi_device::kChannelList)
      .Default(u"0")
      .Notes(u"MIDI Channel")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange);
  pins.MidiOut(u"MIDI Out", &midiOut_);
  pins.EnumIn(u"Freq Scale", &freqScale_)
      .List(u"1 Volt/Octave, 1 Volt/kHz ")
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Switches between 1 Volt per Octave or 1 Volt per kHz response.");
}

std::int32_t ug_cv_midi::Open() {
  SetProcessFunction(&ug_base::SleepProcess);
  return ug_base::Open();
}

// Pitch, velocity, channel and scale are only read at the gate's edges.
void ug_cv_midi::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  Wake();
  if (plug->index != kGate) return;
  if (state == kStateStreaming) {
    SetProcessFunction(&ug_cv_midi::ScanGate);
    return;
  }
  SetGate(IsHigh(ValueNow(*plug)));
  SetProcessFunction(&ug_base::SleepProcess);
}

void ug_cv_midi::SetGate(bool high) {
  if (high == gateHigh_) return;
  gateHigh_ = high;
  const auto channel = static_cast<std::uint8_t>(channel_ > 0 && channel_ < 16 ? channel_ : 0);
  if (high) {
    lastNote_ = PitchToMidiNote(ValueNow(*Plug(kPitch)),
                                freqScale_ == kVoltPerKHz ? kVoltPerKHz : kVoltPerOctave);
    const std::uint8_t on[3] = {
        static_cast<std::uint8_t>(midi::kNoteOn + channel), static_cast<std::uint8_t>(lastNote_),
        static_cast<std::uint8_t>(LevelToVelocity(ValueNow(*Plug(kVelocity))))};
    midiOut_.Send(Clock(), on, 3);
  } else {
    const std::uint8_t off[3] = {static_cast<std::uint8_t>(midi::kNoteOff + channel),
                                 static_cast<std::uint8_t>(lastNote_), 0x40};
    midiOut_.Send(Clock(), off, 3);
  }
}

void ug_cv_midi::ScanGate(std::int32_t offset, std::int32_t count) {
  // Taken once, because SetClock in the loop moves the clock and a later Clock() + i would count
  // the offset twice.
  const std::int64_t start = Clock();
  const float* gate = gate_ + offset;
  for (std::int32_t i = 0; i < count; ++i) {
    if (IsHigh(gate[i]) == gateHigh_) continue;
    SetClock(start + i);  // the edge's sample: its time, and where pitch and velocity are read
    SetGate(!gateHigh_);
  }
}

}  // namespace quillon
