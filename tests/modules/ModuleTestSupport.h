#pragma once
// Helpers of the module tests: a module made by its id through the process registry (as a
// project makes it, so a registration lost in the link shows here), and the measurement of a
// rendered response at one frequency.

#include <complex>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/module/ug_base.h"

namespace quillon::test {

// The DSP object of a registered module id; fails the test when there is none.
std::unique_ptr<ug_base> MakeModule(std::u16string_view id);

// The module as the document gives it: the plugs its type describes (from its class or its
// static record), plus `copies` further plugs of its class's last pin (an auto-duplicating one).
std::unique_ptr<ug_base> MakeModuleWithPlugs(std::u16string_view id, int copies = 0);

// The discrete-time Fourier transform of `samples` at `hz` (sum of x[n] e^(-j w n)).
std::complex<double> Dtft(const std::vector<float>& samples, double hz, double sampleRate);

// A unit impulse followed by zeros, `length` samples.
std::vector<float> Impulse(std::size_t length, float height = 1.0f);

inline double ToDb(double gain) { return 20.0 * std::log10(gain); }

}  // namespace quillon::test
