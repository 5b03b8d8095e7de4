#pragma once
// A project for the probe plug-in whose panel has a skinned knob bound to a host-automatable
// parameter: the top structure "Knob" holds a "Knob Probe" (its patch parameter "Level", range
// 0..1, program p holding p / 4, published as host parameter 0; its level on outer audio output
// 0), an "Image2" at the panel's corner whose "Animation Position" is wired from the probe's GUI
// output "Level", and a "QN Patch Automator". The skin "Default" holds the Image2's default image
// "knob_sm": a film strip of kKnobFrames frames of kKnobSide x kKnobSide, dragged vertically,
// frame k painted all in KnobFrameColour(k). Test thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/projectwriter/DocumentRecords.h"

namespace quillon::test {

inline constexpr std::int32_t kKnobProbeLevel = 0;     // float in, patch parameter
inline constexpr std::int32_t kKnobProbeLevelOut = 1;  // audio out, the level
inline constexpr std::int32_t kKnobProbeGui = 2;       // float out, GUI, the same parameter
inline constexpr std::int32_t kKnobFrames = 11;
inline constexpr std::int32_t kKnobSide = 20;
inline constexpr std::int32_t kKnobEditorSide = 100;

// Frame k's colour on screen (0x00RRGGBB).
inline std::uint32_t KnobFrameColour(std::int32_t frame) {
  return 0x102030u + static_cast<std::uint32_t>(frame) * 0x100810u;
}

std::vector<std::uint8_t> WriteKnobProject();

// The GUI pins an image module type stores ("Image2" and the first nine of its subclasses), with
// `filename` as the default image.
std::vector<projectwriter::PinLayout> ImageGuiPins(const std::u16string& filename);

}  // namespace quillon::test
