#pragma once
// "Delay" and "Delay2": a delay line of L samples, L = the sample rate x "Delay Time (secs)"
// (at least 1, at most 10 seconds), with a modulated read position, optional linear
// interpolation of the read and feedback of the last output into the line. The "Modulation"
// voltage m (volts / 10) sets the read offset v = (C - m) x L, C = 0.5 for "Delay" (-5 V to +5 V)
// and 1.0 for "Delay2" (0 V to 10 V): the delay is L + 1 - v samples for v from 2 to L (whole
// samples without interpolation), 1 sample at v = L and above, and none at v below 1 (below 2
// without interpolation), where the read returns the sample just written.
//
// The line's memory (10 seconds at the engine's rate) is taken when the module opens, so a new
// "Delay Time (secs)" on the audio thread only clears the first L + 1 samples of it: the delayed
// signal restarts from silence and nothing is allocated. Untouched pages of that memory are never
// made resident. With the input not streaming the module sleeps once its output has been exactly
// 0 for the line's length (at least one block).
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_delay : public ug_base {
 public:
  ug_delay() : ug_delay(0.5f) {}

  ug_base* Create() override { return new ug_delay; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // The line length for a delay time at a sample rate.
  static std::int32_t LineLength(float seconds, float sampleRate);

  // Process functions: one per combination of interpolation and of streaming modulation and
  // feedback (a value that does not stream is read once per call), and the wrapper that lets
  // the module sleep once its output is silent.
  template <bool kInterpolate, bool kModulationStreams, bool kFeedbackStreams>
  void ProcessLine(std::int32_t offset, std::int32_t count);
  void ProcessUntilSilent(std::int32_t offset, std::int32_t count);

 protected:
  explicit ug_delay(float centre) : centre_(centre) {}
  void ListPins(PinList& pins, const char16_t* modulationDefault, const char16_t* modulationRange,
                const char16_t* modulationNotes, const char16_t* timeDefault);

 private:
  struct ReadOffset {
    std::int32_t e;  // 1 to L
    float fraction;
  };
  struct FreeFloats {
    void operator()(float* p) const { std::free(p); }
  };

  ReadOffset ReadOffsetFor(float modulation) const;
  // A silent line of the length the delay time gives.
  void ResetLine();
  ProcessFunction ChooseLineProcess() const;

  float seconds_ = 0.25f;
  float centre_;
  bool interpolate_ = false;
  std::unique_ptr<float[], FreeFloats> line_;
  std::int32_t capacity_ = 0;  // floats in line_
  std::int32_t length_ = 1;    // L
  std::int32_t write_ = 0;     // 0 to L
  float last_ = 0.0f;          // the previous output, fed back
  float* in_ = nullptr;
  float* modulation_ = nullptr;
  float* out_ = nullptr;
  float* feedback_ = nullptr;
  ProcessFunction lineProcess_ = nullptr;  // run by ProcessUntilSilent
  std::int32_t silentCountdown_ = 0;
};

class ug_delay2 : public ug_delay {
 public:
  ug_delay2() : ug_delay(1.0f) {}
  ug_base* Create() override { return new ug_delay2; }
  void ListInterface(PinList& pins) override;
};

}  // namespace quillon
