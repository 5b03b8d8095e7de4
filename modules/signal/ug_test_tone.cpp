/*
 * Generates a continuous sine by stepping a phase accumulator. The constructor installs the
 * process function, as there are no input pins whose events could do so, and Open sets the
 * increment from the sample rate.
 */
#include "modules/signal/ug_test_tone.h"

#include <cmath>

namespace quillon {
namespace {
namespace test_tone {
constexpr std::int32_t kOut = 0;
constexpr float kTwoPiFloat = 6.2831855f;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace test_tone
}  // namespace

QUILLON_REGISTER_MODULE(ug_test_tone, u"1 KHz Tone", 480, 150, ModuleFlag::onStructure);

ug_test_tone::ug_test_tone() { SetProcessFunction(&ug_test_tone::ProcessTone); }

void ug_test_tone::ListInterface(PinList& pins) {
  pins.AudioOut(u"Signal Out", &out_).Default(u"0").Notes(u"Output Signal");
}

std::int32_t ug_test_tone::Open() {
  ug_base::Open();
  Plug(test_tone::kOut)->TransmitState(Clock(), kStateStreaming);
  phase_ = 0.0f;
  increment_ = 6283.1855f / SampleRate();  // 2000 pi in single precision
  return 0;
}

void ug_test_tone::ProcessTone(std::int32_t offset, std::int32_t count) {
  for (std::int32_t k = offset; k < offset + count; ++k) {
    phase_ += increment_;
    out_[k] = static_cast<float>(0.5L * std::sin(static_cast<long double>(phase_)));
    // Wrapping keeps the float phase small and so precise. The smallest float above kTwoPi is
    // kTwoPiFloat itself, so the subtraction cannot go below 0.
    if (phase_ > test_tone::kTwoPi) phase_ -= test_tone::kTwoPiFloat;
  }
}

}  // namespace quillon
