#pragma once
// Measurements of sound rendered by the offline host, for the tests that play quillon.so.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/offline/WavFile.h"

namespace quillon::test {

// One channel of the interleaved samples.
std::vector<float> Channel(const tools::WavData& wav, std::int32_t channel);

// Amplitude of the sinusoid of `hz` in x[from, to): a Hann-windowed DFT at that frequency, so
// other sinusoids a few bins away hardly leak into it.
double SineAmplitude(const std::vector<float>& x, std::size_t from, std::size_t to, double hz,
                     double sampleRate);

// Frequency from the rising zero crossings in x[from, to), placed between samples; 0 with fewer
// than two crossings.
double MeasuredHz(const std::vector<float>& x, std::size_t from, std::size_t to, double fs);

// The equal-tempered frequency of a MIDI key (69 is 440 Hz).
double KeyHz(std::int32_t key);

}  // namespace quillon::test
