/*
 * Maps the two inputs' stream states to a process function and passes the resulting state on to
 * the output. Without streaming, ComputeOnce takes one sample from the derived class into held_,
 * and FillStatic repeats it until the countdown ends.
 */
#include "modules/signal/ug_math_base.h"

#include <algorithm>

namespace quillon {
namespace {
namespace math_base {
constexpr std::int32_t kInput1 = 0, kInput2 = 1, kOutput = 2;
}  // namespace math_base
}  // namespace

bool ug_math_base::IsStaticZero(std::int32_t plug) const {
  const UPlug* p = Plug(plug);
  return p->streamState < kStateStreaming && p->GetValue() == 0.0f;
}

// The output takes the higher of the two input states. With the shortcut on, a static 0 beside a
// streaming input lowers that to one-off, so ComputeOnce is chosen and not a per-sample loop.
std::int32_t ug_math_base::ChooseVariant() {
  const std::int32_t s1 = Plug(math_base::kInput1)->streamState;
  const std::int32_t s2 = Plug(math_base::kInput2)->streamState;
  std::int32_t s = std::max(s1, s2);
  if (zeroInputShortcut_ && (IsStaticZero(math_base::kInput1) || IsStaticZero(math_base::kInput2)))
    s = kStateOneOff;
  if (s == kStateStreaming) {
    if (s1 <= kStateOneOff)
      SetProcessFunction(&ug_math_base::ProcessInput1Static);
    else if (s2 <= kStateOneOff)
      SetProcessFunction(&ug_math_base::ProcessInput2Static);
    else
      SetProcessFunction(&ug_math_base::ProcessStreaming);
  } else {
    SetProcessFunction(&ug_math_base::ComputeOnce);
    ResetStaticCountdown();
  }
  return s;
}

void ug_math_base::OnPlugStateChange(std::int64_t time, UPlug*, std::int32_t) {
  Plug(math_base::kOutput)->TransmitState(time, ChooseVariant());
}

bool ug_math_base::HasPolyphonicInput() {
  return (Plug(math_base::kInput1)->flags & PlugFlag::polyphonic) &&
         (Plug(math_base::kInput2)->flags & PlugFlag::polyphonic);
}

// Runs once per change, then hands over to FillStatic for the rest of this call and for later
// ones.
void ug_math_base::ComputeOnce(std::int32_t offset, std::int32_t count) {
  // With a static zero on a product the streaming input does not matter: the product is 0.
  ProcessInput2Static(offset, 1);
  held_ = out_[offset];
  SetProcessFunction(&ug_math_base::FillStatic);
  if (count > 1) FillStatic(offset + 1, count - 1);
}

void ug_math_base::FillStatic(std::int32_t offset, std::int32_t count) {
  std::fill_n(out_ + offset, count, held_);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
