#pragma once
// A project with three "Slider" controls and "List Entry" controls on its panel (editor 320 x 180):
// "Level", a track bar, and "Tone", a skinned knob ("knob_med", ten 24 x 24 frames, each a shade
// lighter, dragged vertically), whose signals sum on the right output (with read-outs or
// without); "Wave", a drop-down list choosing the waveform of the oscillator on the left output;
// "Empty", a list that nothing feeds. Test thread only.

#include <cstdint>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "platform/gfx/Surface.h"

namespace quillon::test {

class InProcessHost;

inline constexpr std::int32_t kKnobMedFrame = 24, kKnobMedFrames = 10;
inline constexpr platform::RECT kLevelRect{16, 16, 56, 120};
inline constexpr platform::RECT kToneRect{120, 40, 170, 100};
inline constexpr platform::RECT kWaveRect{190, 40, 300, 64};
inline constexpr platform::RECT kEmptyRect{190, 120, 300, 144};
// Host parameters in the order of their modules.
inline constexpr std::int32_t kLevel = 0, kTone = 1, kWave = 2, kEmpty = 3;
inline constexpr std::int32_t kSaw = 1;  // "Sine, Saw, Ramp, Triangle, Pulse, ..."
// The read-outs' text colour.
inline constexpr std::uint32_t kSliderEditColour = 0x00C000;

// A stored slider value for each program: Level's and Tone's in volts.
struct StoredSliderLevels {
  float level = 0.0f, tone = 0.0f;
};
using StoredSliderPrograms = std::vector<StoredSliderLevels>;

// With `stored`, the project's patch memory holds the sliders' values.
std::vector<std::uint8_t> SliderProject(bool readouts = true,
                                        const StoredSliderPrograms& stored = {});

// The centre of the knob's first frame (its colour) in what the screen shows; (-1, -1) when it
// is not there.
platform::POINT KnobCentre(const platform::Surface& screen);

// The right output (the knob's signal) once its ramp has settled.
float SettledSound(InProcessHost& host);

}  // namespace quillon::test
