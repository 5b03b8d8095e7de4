#include "engine/container/ug_adder2.h"

#include <xmmintrin.h>

#include <algorithm>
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

// out += the first input, then += the next and so on: the sums round as one pass per input would,
// in one pass over `out`.
template <typename... In>
void Add(float* out, std::int32_t n, In... in) {
  Aligned(
      out, n,
      [=](std::int32_t i) {
        float sum = out[i];
        ((sum += in[i]), ...);
        out[i] = sum;
      },
      [=](std::int32_t i) {
        __m128 sum = _mm_load_ps(out + i);
        ((sum = _mm_add_ps(sum, _mm_loadu_ps(in + i))), ...);
        _mm_store_ps(out + i, sum);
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
  const auto inputs = static_cast<std::size_t>(InputCount() > 0 ? InputCount() : 0);
  inputSamples_.assign(inputs, nullptr);
  inputAt_.assign(inputs, 0);
  slot_.assign(inputs, -1);
  staticValue_.assign(inputs, 0.0f);
  scanned_ = false;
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

void ug_adder2::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  const bool ownInput = plug && plug->owner == this && plug->index >= 1 &&
                        static_cast<std::size_t>(plug->index) <= slot_.size();
  if (scanned_ && ownInput)
    Update(static_cast<std::size_t>(plug->index - 1));
  else
    Rescan();
  ChooseProcess(time);
}

void ug_adder2::Rescan() {
  lastStreaming_ = -1;
  nonZeroStatic_ = 0;
  std::fill(slot_.begin(), slot_.end(), -1);
  std::fill(staticValue_.begin(), staticValue_.end(), 0.0f);
  for (std::size_t k = 0; k < slot_.size(); ++k) Admit(k);
  scanned_ = true;
}

void ug_adder2::Update(std::size_t k) {
  Withdraw(k);
  Admit(k);
}

void ug_adder2::Withdraw(std::size_t k) {
  const std::int32_t slot = slot_[k];
  if (slot >= 0) {
    // The last streaming input takes the place: the order of the sum does not matter.
    const std::size_t moved = inputAt_[static_cast<std::size_t>(lastStreaming_)];
    inputSamples_[static_cast<std::size_t>(slot)] =
        inputSamples_[static_cast<std::size_t>(lastStreaming_)];
    inputAt_[static_cast<std::size_t>(slot)] = moved;
    slot_[moved] = slot;
    slot_[k] = -1;
    --lastStreaming_;
  } else if (staticValue_[k] != 0.0f || staticValue_[k] != staticValue_[k]) {
    --nonZeroStatic_;
  }
  staticValue_[k] = 0.0f;
}

void ug_adder2::Admit(std::size_t k) {
  const UPlug& in = *Plugs()[k + 1];
  const float* samples = in.GetSamplePtr();
  if (!samples) return;  // an input without a driver adds nothing
  const auto capacity = static_cast<std::int32_t>(inputSamples_.size());
  if (in.streamState == kStateStreaming && lastStreaming_ + 1 < capacity) {
    const auto slot = static_cast<std::size_t>(++lastStreaming_);
    inputSamples_[slot] = samples;
    inputAt_[slot] = k;
    slot_[k] = lastStreaming_;
    return;
  }
  const float v = samples[BlockOffset()];
  staticValue_[k] = v;
  if (v != 0.0f || v != v) ++nonZeroStatic_;
}

void ug_adder2::ChooseProcess(std::int64_t time) {
  constant_ = 0.0f;
  // Summed afresh, in input order, so no rounding builds up; with every static input at 0 the
  // sum is exactly 0 without a look.
  if (nonZeroStatic_ > 0)
    for (const float v : staticValue_) constant_ += v;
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

// The further streaming inputs, the last first; four to a pass, as each pass reads and writes
// the whole output.
void ug_adder2::AddStreamingInputs(float* out, std::int32_t offset, std::int32_t count) const {
  auto in = [&](std::int32_t k) { return inputSamples_[static_cast<std::size_t>(k)] + offset; };
  std::int32_t k = lastStreaming_;
  for (; k >= 4; k -= 4) Add(out, count, in(k), in(k - 1), in(k - 2), in(k - 3));
  for (; k > 0; --k) Add(out, count, in(k));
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
