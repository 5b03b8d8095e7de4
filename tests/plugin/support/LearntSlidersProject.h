#pragma once
// A play-through project whose sliders are learnt to MIDI CC 7, 8, ... (kLearntSliders of them):
// the first, "Gain" (0..10 V, host parameter kGain), is the right output (a level of CC / 127);
// the others only add their values to what the DSP side sends the editor. With `midiMonitor`, a
// "MIDI Monitor" prints every message the host sends. Test thread only.

#include <cstdint>
#include <vector>

namespace quillon::test {

inline constexpr int kLearntSliders = 8;
inline constexpr std::uint8_t kFirstLearntCc = 7;
inline constexpr std::int32_t kLearntGain = 0;

std::vector<std::uint8_t> LearntSlidersProject(bool midiMonitor);

}  // namespace quillon::test
