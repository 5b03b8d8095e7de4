#pragma once
// The stored pins of "Wave Player", "Wave Recorder" and "MIDI Recorder" as a project lists them,
// for the tests' projects, and the recorders the take tests add. Test thread only.

#include <vector>

#include "tests/support/PlayThroughProjects.h"
#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

std::vector<projectwriter::PinLayout> WavePlayerPins();
std::vector<projectwriter::PinLayout> WaveRecorderPins();
std::vector<projectwriter::PinLayout> MidiRecorderPins();

// A "Wave Recorder" of the host's input to take.wav, mono 16 bits (TakePlaying.h's WaveTake).
void AddWaveTakeRecorder(PlayThroughParts& p);
// A "MIDI Recorder" of the host's MIDI to take.mid (TakePlaying.h's MidiTake).
void AddMidiTakeRecorder(PlayThroughParts& p);

}  // namespace quillon::test
