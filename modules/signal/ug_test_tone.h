#pragma once
// "1 KHz Tone" (ug_test_tone): a 1 kHz sine at 5 V peak for checking a signal path. The phase
// advances before each sample, so the first sample is 0.5 x sin(2000 pi / rate), not 0. The
// output streams for the module's whole life: it never sleeps.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_test_tone : public ug_base {
 public:
  ug_test_tone();
  ug_base* Create() override { return new ug_test_tone; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Process function.
  void ProcessTone(std::int32_t offset, std::int32_t count);

 private:
  float phase_ = 0.0f;      // radians
  float increment_ = 0.0f;  // radians a sample
  float* out_ = nullptr;
};

}  // namespace quillon
