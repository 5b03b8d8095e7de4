#pragma once
// The stored pins of "Wave Player" and "Wave Recorder" as a project lists them, for the tests'
// projects. Test thread only.

#include <vector>

#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

std::vector<projectwriter::PinLayout> WavePlayerPins();
std::vector<projectwriter::PinLayout> WaveRecorderPins();

}  // namespace quillon::test
