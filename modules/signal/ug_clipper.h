#pragma once
// "Clipper": limits "Signal In" to "Hi Limit" above and "Lo Limit" below, sample by sample. The
// upper limit is tested first, so with the limits crossed (hi < lo) an input above hi gives hi
// and any other input below lo gives lo. The output takes the highest stream state of the three
// inputs; without a streaming input it computes one value, writes it for one block and sleeps.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

inline float ClipSample(float x, float hi, float lo) {
  if (x > hi) return hi;
  if (lo > x) return lo;
  return x;
}

class ug_clipper : public ug_base {
 public:
  ug_base* Create() override { return new ug_clipper; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Process functions.
  void ProcessClip(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);

 private:
  float* in_ = nullptr;
  float* hi_ = nullptr;
  float* lo_ = nullptr;
  float* out_ = nullptr;
};

}  // namespace quillon
