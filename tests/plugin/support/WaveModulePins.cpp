/*
 * Lists the stored pins of three wave and MIDI modules and adds recorders built from them to a
 * play-through project. The recorders pick plugs by position in these lists, so a pin inserted or
 * moved here means changing the indices in the Add functions too.
 */
#include "tests/plugin/support/WaveModulePins.h"

namespace quillon::test {
namespace {

// Directions and datatypes as the archive stores them.
constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kText = 1, kMidi = 2, kDouble = 3, kBool = 4,
                       kAudio = 5;

}  // namespace

std::vector<projectwriter::PinLayout> WavePlayerPins() {
  // Each entry holds name, direction, datatype, flags and default; the outputs leave out the last
  // two.
  return {{u"Gate", kIn, kAudio, 0x1, u"10"},
          {u"Pitch Shift", kIn, kAudio, 0x1, u"5"},
          {u"Left Out", kOut, kAudio},
          {u"Right Out", kOut, kAudio},
          {u"File Name", kIn, kText, 0x10, u"Wavefile"}};
}

std::vector<projectwriter::PinLayout> WaveRecorderPins() {
  return {
      {u"Left (Mono)", kIn, kAudio, 0x200},          {u"Right", kIn, kAudio, 0x200},
      {u"File Name", kIn, kText, 0x10, u"Wavefile"}, {u"Format", kIn, kEnum, 0x40000, u"0"},
      {u"Time Limit", kIn, kDouble, 0x40000, u"4"},  {u"Play Wavefile", kIn, kBool, 0x40000, u"0"},
      {u"Report Stats", kIn, kBool, 0x40000, u"0"}};
}

std::vector<projectwriter::PinLayout> MidiRecorderPins() {
  return {{u"File Name", kIn, kText, 0, u"quillon"},
          {u"MIDI In", kIn, kMidi},
          {u"Channel", kIn, kEnum, 0, u"-1"}};
}

void AddWaveTakeRecorder(PlayThroughParts& p) {
  ModuleRecord& w = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
  p.Store(*w.plugs[2], u"take");
  // Plug 4 is "Time Limit": the stored 0 replaces its default of 4.
  p.Store(*w.plugs[4], u"0");
  // Only plug 0, "Left (Mono)", is wired, which keeps the take mono.
  p.Wire(p.audioIn, *w.plugs[0]);
}

void AddMidiTakeRecorder(PlayThroughParts& p) {
  ModuleRecord& m = p.Add(u"MIDI Recorder", MidiRecorderPins(), u"Recorder");
  p.Store(*m.plugs[0], u"take.mid");
  p.Wire(p.midiIn, *m.plugs[1]);
}

}  // namespace quillon::test
