#pragma once
// The "Freq Scale" pin's choices, shared by the pitch-controlled filters and the CV-to-MIDI
// module: 1 V per octave (5 V = 440 Hz) or 1 V per kHz. Any thread.

#include <cstdint>

namespace quillon {

enum FreqScale : std::int16_t { kVoltPerOctave = 0, kVoltPerKHz = 1 };

}  // namespace quillon
