#pragma once
// The stored pins of "Wave Player", "Wave Recorder" and "MIDI Recorder" as a project lists them,
// for the tests' projects. Test thread only.

#include <vector>

#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

std::vector<projectwriter::PinLayout> WavePlayerPins();
std::vector<projectwriter::PinLayout> WaveRecorderPins();
std::vector<projectwriter::PinLayout> MidiRecorderPins();

}  // namespace quillon::test
