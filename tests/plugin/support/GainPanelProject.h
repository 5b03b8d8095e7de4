#pragma once
// A play-through project whose panel holds what a user's panel holds: a skinned knob ("Slider",
// appearance 3, range 0..10) whose signal is the right output, an "LED Indicator" and a "Peak
// Meter" that show that signal, and a drop-down "List Entry" (text). The knob's parameter is host
// parameter 0. The skin's film strips are painted in one colour a frame, so that a screenshot
// tells which frame each shows. Test thread only.

#include <cstdint>
#include <vector>

namespace quillon::test {

inline constexpr std::int32_t kGainPanelWidth = 200, kGainPanelHeight = 120;
inline constexpr std::int32_t kGainKnobFrames = 11, kGainMeterFrames = 11;

// On the screen (0x00RRGGBB): frame k of the knob, the LED off and lit, frame k of the meter.
std::uint32_t GainKnobColour(std::int32_t frame);
std::uint32_t LedColour(bool lit);
std::uint32_t MeterColour(std::int32_t frame);

std::vector<std::uint8_t> WriteGainPanelProject();

}  // namespace quillon::test
