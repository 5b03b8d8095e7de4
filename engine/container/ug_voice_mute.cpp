/*
 * Passes a voice's signal on or, once the voice is cut, fades it to silence and holds it there.
 * Open, Resume and pin changes all lead to Choose, which sets the gate, the process function and
 * the output's stream state together. Fade closes the gate itself and hands over to Silent; the
 * two static functions fill the buffer until the countdown ends and then sleep.
 */
#include "engine/container/ug_voice_mute.h"

#include <algorithm>
#include <cmath>

namespace quillon {
namespace {
constexpr std::int32_t kIn = 0, kOut = 2;
}

void ug_voice_mute::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal In", &in_).Default(u"0").Linear();
  pins.FloatIn(u"Voice/Active", &active_).Flags(PinFlag::polyphonic | PinFlag::hostConnected | PinFlag::isPrivate);
  pins.AudioOut(u"Signal Out", &out_);
  pins.EnumIn(u"Mode", &mode_).Default(u"0").List(u"Pass,Fade Out When Cut");
}

std::int32_t ug_voice_mute::Open() {
  ug_base::Open();
  gate_ = kOpen;
  Choose(Clock());
  return 0;
}

void ug_voice_mute::Resume() {
  ug_base::Resume();
  Choose(Clock());
}

void ug_voice_mute::OnPlugStateChange(std::int64_t time, UPlug*, std::int32_t) { Choose(time); }

void ug_voice_mute::Choose(std::int64_t time) {
  UPlug* out = Plug(kOut);
  UPlug* in = Plug(kIn);
  if (!out || !in) return;
  if (mode_ == 0 || active_ > 0.0f) {
    gate_ = kOpen;
  } else if (gate_ != kClosed) {
    // The fade starts over only from an open gate. A pin change in mid-fade comes through here
    // again and must not jump back to full gain.
    if (gate_ == kOpen) fadePosition_ = 0;
    gate_ = kFading;
    SetProcessFunction(&ug_voice_mute::Fade);
    out->TransmitState(time, kStateStreaming);
    return;
  }
  if (gate_ == kOpen && in->streamState == kStateStreaming) {
    SetProcessFunction(&ug_voice_mute::Pass);
    out->TransmitState(time, kStateStreaming);
    return;
  }
  // Reached with the gate closed, or open over an input that is not streaming: in both cases the
  // output holds one value.
  ResetStaticCountdown();
  SetProcessFunction(gate_ == kClosed ? &ug_voice_mute::Silent : &ug_voice_mute::PassStatic);
  out->TransmitState(time, kStateOneOff);
}

void ug_voice_mute::Pass(std::int32_t offset, std::int32_t count) {
  std::copy_n(in_ + offset, count, out_ + offset);
}

void ug_voice_mute::PassStatic(std::int32_t offset, std::int32_t count) {
  std::fill_n(out_ + offset, count, in_[offset]);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

// At 48000 Hz the fade is 96 samples long: gain runs from 1 down to 1/96, and the 97th sample is
// the first 0. The position is kept between calls, so a fade may span several blocks.
void ug_voice_mute::Fade(std::int32_t offset, std::int32_t count) {
  const std::int32_t length =
      std::max(1, static_cast<std::int32_t>(std::lround(kFadeSeconds * SampleRate())));
  const std::int64_t start = Clock();
  for (std::int32_t i = 0; i < count; ++i) {
    if (fadePosition_ < length) {
      const float gain = 1.0f - static_cast<float>(fadePosition_++) / static_cast<float>(length);
      out_[offset + i] = in_[offset + i] * gain;
      continue;
    }
    // Silent from here on: announced at this sample, so that the voice can be freed.
    gate_ = kClosed;
    std::fill(out_ + offset + i, out_ + offset + count, 0.0f);
    ResetStaticCountdown();
    SetProcessFunction(&ug_voice_mute::Silent);
    Plug(kOut)->TransmitState(start + i, kStateOneOff);
    // The zeros just written count towards the countdown that Silent goes on with.
    CountDownStatic(count - i);
    return;
  }
}

void ug_voice_mute::Silent(std::int32_t offset, std::int32_t count) {
  std::fill_n(out_ + offset, count, 0.0f);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
