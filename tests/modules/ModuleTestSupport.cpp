/*
 * Makes modules by id through the process-wide factory, and measures a rendered signal at one
 * frequency. Ownership of a module passes to the caller; for an id without a DSP object the test
 * is marked failed, yet runs on with a null pointer.
 */
#include "tests/modules/ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/module/PinList.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"

namespace quillon::test {

std::unique_ptr<ug_base> MakeModule(std::u16string_view id) {
  std::unique_ptr<ug_base> module(ModuleFactory::Instance().CreateDspObject(id));
  EXPECT_NE(module, nullptr) << "no DSP object for " << platform::Utf16ToUtf8(std::u16string(id));
  return module;
}

std::unique_ptr<ug_base> MakeModuleWithPlugs(std::u16string_view id, int copies) {
  auto module = MakeModule(id);
  if (!module) return module;
  module->CreatePlugsFromModuleInfo();
  PinList pins;
  module->ListInterface(pins);
  // With copies above 0 the class has to list at least one pin, since back() of an empty list is
  // undefined.
  for (int k = 0; k < copies; ++k)
    module->AddPlug(std::make_unique<UPlug>(module.get(), pins.Pins().back()));
  return module;
}

std::complex<double> Dtft(const std::vector<float>& samples, double hz, double sampleRate) {
  // Radians per sample: a quarter of the sample rate gives pi/2.
  const double w = 2.0 * std::numbers::pi * hz / sampleRate;
  std::complex<double> sum = 0.0;
  for (std::size_t n = 0; n < samples.size(); ++n)
    sum += static_cast<double>(samples[n]) * std::polar(1.0, -w * static_cast<double>(n));
  return sum;
}

std::vector<float> Impulse(std::size_t length, float height) {
  std::vector<float> x(length, 0.0f);
  if (length) x[0] = height;
  return x;
}

}  // namespace quillon::test
