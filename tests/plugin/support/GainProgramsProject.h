#pragma once
// A play-through project whose "Slider" ("Gain", 0..10 V, host parameter 0) is the right output,
// its value stored for each of kGainPrograms programs, with a "QN Patch Automator" fed from the
// host's MIDI (a program change switches the program); with `learntCc` (0..127) that MIDI CC
// moves the slider too. Test thread only.

#include <cstdint>
#include <vector>

namespace quillon::test {

inline constexpr std::int32_t kGainPrograms = 4;
// The slider's volts in each program; the right output carries a tenth of them.
inline constexpr float kGainProgramVolts[kGainPrograms] = {1.0f, 3.0f, 6.0f, 9.0f};

std::vector<std::uint8_t> GainProgramsProject(std::int32_t learntCc = -1);

}  // namespace quillon::test
