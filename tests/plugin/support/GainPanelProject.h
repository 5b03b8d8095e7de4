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

// With `patchMenu`, also a "QN Patch Automator" and an image all in kPatchMenuColour whose
// right-click menu lists the patch commands ("Copy Patch", "Load Inst", "Save Inst", "Load Bank",
// "Save Bank"): a pick runs that command on the project's programs.
std::vector<std::uint8_t> WriteGainPanelProject(bool patchMenu = false);
inline constexpr std::uint32_t kPatchMenuColour = 0x6040E0;

}  // namespace quillon::test
