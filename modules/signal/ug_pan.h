#pragma once
// "Pan" spreads "Input" over "Left Out" and "Right Out" by "Pan" (-5 V all left, +5 V all right),
// scaled by "Volume" through the "db Curve" of the VCA (10 V unity, 0 V silence). "X-Mix" fades
// from "Input B" (-5 V) to "Input A" (+5 V) by "Mix", without volume. Three fade laws: 0 linear
// (the gains a and 1 - a), 1 the quarter sine and 2 the square root, read from shared 514-entry
// tables at 512 x a, where a = 0.5 - position, limited to [0, 1].
//
// A static input of exactly 0 V (or a static volume of exactly 0 V) gives a constant output even
// while the position streams; constant outputs are written for one block, then the module
// sleeps. With a streaming input and a static position, an output whose gain is exactly 0 is
// announced one-off while the other streams.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cmath>
#include <cstdint>

#include "engine/master/SharedTable.h"
#include "engine/module/ModuleClass.h"

namespace quillon {

// table[i] + (table[i+1] - table[i]) (n x - i) with i = trunc(n x): table[0] when x has its sign
// bit set, table[n] when i is past n - 1 (NaN too). The table has n + 2 entries.
inline float TableInterpolate(float x, std::int32_t n, const float* table) {
  if (std::signbit(x)) return table[0];
  const float p = static_cast<float>(n) * x;
  if (!(p < static_cast<float>(n))) return table[n];
  const auto i = static_cast<std::int32_t>(p);
  return static_cast<float>(table[i] + static_cast<long double>(table[i + 1] - table[i]) *
                                           (static_cast<long double>(p) - i));
}

// The fade position a = 0.5 - x limited to [0, 1] (NaN gives 0).
inline float FadePosition(float x) {
  const float a = 0.5f - x;
  if (!(a > 0.0f)) return 0.0f;
  return a > 1.0f ? 1.0f : a;
}

class ug_pan : public ug_base {
 public:
  enum Pin : std::int32_t { kInput, kPan, kLeftOut, kRightOut, kVolume, kFadeLaw };
  enum FadeLaw : std::int16_t { kEqualIntensity = 0, kEqualPower = 1, kSqrRoot = 2 };
  static constexpr std::int32_t kCurveEntries = 514;

  ug_base* Create() override { return new ug_pan; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  // True when "Input" is polyphonic together with "Pan" or "Volume".
  bool HasPolyphonicInput() override;

  void ProcessStaticGains(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);
  void ProcessCurve(std::int32_t offset, std::int32_t count);
  void ProcessLinear(std::int32_t offset, std::int32_t count);

 protected:
  struct Gains {
    float first;   // left, or X-Mix's input B
    float second;  // right, or X-Mix's input A
  };
  // The two gains of a static position x on the current law.
  Gains LawGains(float x) const;
  // The "db Curve" at volume v (volts / 10), as the VCA reads it.
  float VolumeGain(float v) const;
  void SelectCurve();
  bool IsPolyphonic(std::int32_t pin) const;

  std::int16_t fadeLaw_ = kEqualPower;
  const float* curve_ = nullptr;
  const float* sineTable_ = nullptr;
  const float* sqrtTable_ = nullptr;
  const float* dbTable_ = nullptr;
  SharedTable sine_, sqrt_, db_;
  float leftGain_ = 0.0f;
  float rightGain_ = 0.0f;
  float* in_ = nullptr;
  float* pan_ = nullptr;
  float* left_ = nullptr;
  float* right_ = nullptr;
  float* volume_ = nullptr;
};

class ug_cross_fade : public ug_pan {
 public:
  enum Pin : std::int32_t { kInputA, kInputB, kMix, kSignalOut, kFadeLaw };

  ug_base* Create() override { return new ug_cross_fade; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  // True when "Input A" is polyphonic together with "Input B" or "Mix", or "Input B" with "Mix".
  bool HasPolyphonicInput() override;

  void ProcessStaticGains(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);
  void ProcessCurve(std::int32_t offset, std::int32_t count);
  void ProcessLinear(std::int32_t offset, std::int32_t count);

 private:
  void UpdateGains(float mix);

  float* inB_ = nullptr;
};

}  // namespace quillon
