#pragma once
// Base of the modules that combine two audio inputs into one audio output sample by sample:
// plug 0 the first input, plug 1 the second, plug 2 the output. The stream states of the inputs
// choose one of three variants (both streaming, the second static, the first static: a static
// input is read once, at the call's offset); with neither input streaming the module computes
// one value, writes it for one block length and sleeps. With the zero-input shortcut (products) a
// static input of exactly 0 makes the output a one-off 0 whatever the other input does.
//
// ug_math_op gives the three variants from one per-sample function (ug_math_kernel from one the
// member makes per call), so a static input gives the very samples a streaming input of the same
// value would.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_math_base : public ug_base {
 public:
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  // Only when both inputs carry polyphonic signals does the module make its upstream per voice.
  bool HasPolyphonicInput() override;

  // The variants: `count` output samples from `offset`.
  virtual void ProcessStreaming(std::int32_t offset, std::int32_t count) = 0;
  virtual void ProcessInput2Static(std::int32_t offset, std::int32_t count) = 0;
  virtual void ProcessInput1Static(std::int32_t offset, std::int32_t count) = 0;

  // Process functions of the compute-once path.
  void ComputeOnce(std::int32_t offset, std::int32_t count);
  void FillStatic(std::int32_t offset, std::int32_t count);

 protected:
  explicit ug_math_base(bool zeroInputShortcut) : zeroInputShortcut_(zeroInputShortcut) {}
  // The variant the inputs' states ask for, and the output's state (zero shortcut applied).
  std::int32_t ChooseVariant();

  float* in1_ = nullptr;
  float* in2_ = nullptr;
  float* out_ = nullptr;

 private:
  bool IsStaticZero(std::int32_t plug) const;

  bool zeroInputShortcut_;
  float held_ = 0.0f;
};

// A member whose output sample is Module::Kernel()(first input sample, second input sample);
// Kernel is asked once per call, so it may fold the module's own pin values (which change only
// between calls) into the function it gives.
template <class Module, bool kZeroInputShortcut = false>
class ug_math_kernel : public ug_math_base {
 public:
  ug_math_kernel() : ug_math_base(kZeroInputShortcut) {}
  ug_base* Create() override { return new Module; }

  void ProcessStreaming(std::int32_t offset, std::int32_t count) override {
    const auto op = Self().Kernel();
    for (std::int32_t i = offset; i < offset + count; ++i) out_[i] = op(in1_[i], in2_[i]);
  }
  void ProcessInput2Static(std::int32_t offset, std::int32_t count) override {
    const auto op = Self().Kernel();
    const float b = in2_[offset];
    for (std::int32_t i = offset; i < offset + count; ++i) out_[i] = op(in1_[i], b);
  }
  void ProcessInput1Static(std::int32_t offset, std::int32_t count) override {
    const auto op = Self().Kernel();
    const float a = in1_[offset];
    for (std::int32_t i = offset; i < offset + count; ++i) out_[i] = op(a, in2_[i]);
  }

 private:
  const Module& Self() const { return static_cast<const Module&>(*this); }
};

// A member whose output sample is Op(first input sample, second input sample).
template <class Module, float (*Op)(float, float), bool kZeroInputShortcut = false>
class ug_math_op : public ug_math_kernel<Module, kZeroInputShortcut> {
 public:
  static constexpr auto Kernel() { return Op; }
};

}  // namespace quillon
