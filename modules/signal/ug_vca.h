#pragma once
// "VCA": the signal times a gain taken from "Volume" through one of four response curves
// (exponential, linear, decibel and the older decibel curve). A streaming volume reads the curve
// from a shared 1202-entry table at 400 x volume (entry 400 is 10 V, 1200 is 30 V); a static one
// computes the gain once. A constant output is written for one block, then the module sleeps.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>
#include "engine/master/SharedTable.h"
#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_vca : public ug_base {
 public:
  enum Pin : std::int32_t { kSignal, kVolume, kOutput, kResponseCurve };
  enum Curve : std::int16_t { kDecibelOld = 0, kExponential = 1, kLinear = 2, kDecibel = 3 };
  static constexpr std::int32_t kCurveEntries = 1202;

  ug_vca();
  ug_base* Create() override { return new ug_vca; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  bool HasPolyphonicInput() override;

  void ProcessStatic(std::int32_t offset, std::int32_t count);
  void ProcessStaticVolume(std::int32_t offset, std::int32_t count);
  void ProcessLinear(std::int32_t offset, std::int32_t count);
  void ProcessCurve(std::int32_t offset, std::int32_t count);

  // The gain of a static volume x (volts / 10) on the module's curve.
  float CurveGain(float x) const;
  // 10^((x - 1) x 3.8888888 / 2), faded to 0 by a quarter sine below 1 V.
  static float DbCurveValue(float x);
  // The shared "db Curve" (also read by "Pan"), held by `table`.
  static const float* OpenDbCurve(ug_base& module, SharedTable& table);

 private:
  float gain_ = 0.0f;
  std::int16_t curve_ = kExponential;
  const float* expTable_ = nullptr;
  const float* dbOldTable_ = nullptr;
  const float* dbTable_ = nullptr;
  const float* curveData_ = nullptr;
  SharedTable exp_, dbOld_, db_;
  float* signal_ = nullptr;
  float* volume_ = nullptr;
  float* output_ = nullptr;
};

}  // namespace quillon
