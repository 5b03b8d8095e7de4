/*
 * Copies one audio sample into held_ at each rise of the hold signal and repeats it on the output.
 * OnPlugStateChange chooses between the streaming loop and a static wrapper, which runs the same
 * loop and then counts down to sleep.
 */
#include "modules/signal/ug_sample_hold.h"

namespace quillon {
namespace {
namespace sample_hold {
constexpr std::int32_t kAudio = 0, kHold = 1, kOut = 2;
}  // namespace sample_hold
}  // namespace

QUILLON_REGISTER_MODULE(ug_sample_hold, u"Sample and Hold", 465, 303, ModuleFlag::onStructure);

void ug_sample_hold::ListInterface(PinList& pins) {
  pins.AudioIn(u"Audio", &audio_).Default(u"8").Linear();
  pins.AudioIn(u"Hold", &hold_)
      .Default(u"8")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Freezes input signal on leading edge");
  pins.AudioOut(u"Output", &out_).Default(u"0");
}

void ug_sample_hold::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  // Audio events are not passed on, since a change of audio alone leaves the held value as it is.
  if (plug->index == sample_hold::kHold) Plug(sample_hold::kOut)->TransmitState(time, state);
  if (Plug(sample_hold::kAudio)->streamState == kStateStreaming ||
      Plug(sample_hold::kHold)->streamState == kStateStreaming) {
    SetProcessFunction(&ug_sample_hold::ProcessStreaming);
  } else {
    ResetStaticCountdown();
    SetProcessFunction(&ug_sample_hold::ProcessStatic);
  }
}

void ug_sample_hold::ProcessStreaming(std::int32_t offset, std::int32_t count) {
  for (std::int32_t i = offset; i < offset + count; ++i) {
    const bool high = hold_[i] > 0.0f;
    // Only a crossing matters: hold values -1, 2, 3, 0, 1 capture at the 2 and at the last 1.
    if (high != holdHigh_) {
      holdHigh_ = high;
      if (high) held_ = audio_[i];
    }
    out_[i] = held_;
  }
}

void ug_sample_hold::ProcessStatic(std::int32_t offset, std::int32_t count) {
  ProcessStreaming(offset, count);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
