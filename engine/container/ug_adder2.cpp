#include "engine/container/ug_adder2.h"

#include <xmmintrin.h>

#include <cstdint>
#include <memory>

#include "engine/master/IQnAudioMaster.h"
#include "engine/module/ModuleClass.h"

namespace quillon {
namespace {

// Samples before `out` reaches a 16-byte boundary (at most n).
std::int32_t HeadLength(const float* out, std::int32_t n) {
  const auto misaligned = (reinterpret_cast<std::uintptr_t>(out) / sizeof(float)) % 4;
  const auto head = misaligned ? static_cast<std::int32_t>(4 - misaligned) : 0;
  return head < n ? head : n;
}

// Runs `one` on the samples up to the 16-byte boundary and after the last whole group of four,
// `four` on the aligned groups in between. Nothing outside [0, n) is touched.
template <typename One, typename Four>
void Aligned(float* out, std::int32_t n, One one, Four four) {
  const std::int32_t head = HeadLength(out, n);
  std::int32_t i = 0;
  for (; i < head; ++i) one(i);
  for (; i + 4 <= n; i += 4) four(i);
  for (; i < n; ++i) one(i);
}

void Fill(float* out, float value, std::int32_t n) {
  const __m128 v = _mm_set1_ps(value);
  Aligned(
      out, n, [&](std::int32_t i) { out[i] = value; },
      [&](std::int32_t i) { _mm_store_ps(out + i, v); });
}

void CopyPlus(float* out, const float* in, float constant, std::int32_t n) {
  const __m128 c = _mm_set1_ps(constant);
  Aligned(
      out, n, [&](std::int32_t i) { out[i] = in[i] + constant; },
      [&](std::int32_t i) { _mm_store_ps(out + i, _mm_add_ps(_mm_loadu_ps(in + i), c)); });
}

void Copy(float* out, const float* in, std::int32_t n) {
  Aligned(
      out, n, [&](std::int32_t i) { out[i] = in[i]; },
      [&](std::int32_t i) { _mm_store_ps(out + i, _mm_loadu_ps(in + i)); });
}

void Add(float* out, const float* in, std::int32_t n) {
  Aligned(
      out, n, [&](std::int32_t i) { out[i] += in[i]; },
      [&](std::int32_t i) {
        _mm_store_ps(out + i, _mm_add_ps(_mm_load_ps(out + i), _mm_loadu_ps(in + i)));
      });
}

}  // namespace

QUILLON_REGISTER_MODULE(ug_adder2, u"Float Adder2", 155, 32829, ModuleFlag::carried8);
QUILLON_REGISTER_MODULE(ug_voice_combiner, u"Voice Combiner", 518, 324, ModuleFlag::onStructure);

ug_adder2::ug_adder2() {
  AddFlags(DspFlag::adder);
  // Until an input announces a state the output is the constant 0.
  SetProcessFunction(&ug_adder2::FillConstant);
}

ug_voice_combiner::ug_voice_combiner() { AddFlags(DspFlag::polyStop); }

void ug_adder2::ListInterface(PinList& pins) {
  pins.AudioOut(u"Out", &outputSamples_).Default(u"0");
  pins.AudioIn(u"In").Default(u"0").Linear().Flags(PinFlag::adderInput);
}

std::int32_t ug_adder2::Open() {
  ug_base::Open();
  inputSamples_.assign(static_cast<std::size_t>(InputCount() > 0 ? InputCount() : 0), nullptr);
  return 0;
}

void ug_adder2::AddInput(UPlug* source) {
  UPlug* first = Plug(1);
  if (first->connections.empty()) {
    Connect(source, first);
    return;
  }
  UPlug* input = AddPlug(std::make_unique<UPlug>(this, *first));
  input->AllocateBuffer();
  Connect(source, input);
}

void ug_adder2::OnPlugStateChange(std::int64_t time, UPlug*, std::int32_t) {
  lastStreaming_ = -1;
  constant_ = 0.0f;
  const auto capacity = static_cast<std::int32_t>(inputSamples_.size());
  for (std::size_t i = 1; i < Plugs().size(); ++i) {
    const UPlug& in = *Plugs()[i];
    const float* samples = in.GetSamplePtr();
    if (!samples) continue;  // an input without a driver adds nothing
    if (in.streamState == kStateStreaming && lastStreaming_ + 1 < capacity)
      inputSamples_[static_cast<std::size_t>(++lastStreaming_)] = samples;
    else
      constant_ += samples[BlockOffset()];
  }
  std::int32_t state = kStateStreaming;
  if (lastStreaming_ < 0) {
    ResetStaticCountdown();
    SetProcessFunction(&ug_adder2::FillConstant);
    state = kStateOneOff;
  } else if (constant_ == 0.0f) {
    SetProcessFunction(&ug_adder2::SumInputs);
  } else {
    SetProcessFunction(&ug_adder2::SumInputsPlusConstant);
  }
  Plug(0)->TransmitState(time, state);
}

void ug_adder2::FillConstant(std::int32_t offset, std::int32_t count) {
  Fill(outputSamples_ + offset, constant_, count);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

// The further streaming inputs, the last first.
void ug_adder2::AddStreamingInputs(float* out, std::int32_t offset, std::int32_t count) const {
  for (std::int32_t k = lastStreaming_; k > 0; --k)
    Add(out, inputSamples_[static_cast<std::size_t>(k)] + offset, count);
}

void ug_adder2::SumInputs(std::int32_t offset, std::int32_t count) {
  float* out = outputSamples_ + offset;
  Copy(out, inputSamples_[0] + offset, count);
  AddStreamingInputs(out, offset, count);
}

void ug_adder2::SumInputsPlusConstant(std::int32_t offset, std::int32_t count) {
  float* out = outputSamples_ + offset;
  CopyPlus(out, inputSamples_[0] + offset, constant_, count);
  AddStreamingInputs(out, offset, count);
}

}  // namespace quillon
