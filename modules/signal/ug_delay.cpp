/*
 * Delays a signal through a circular line whose read point follows a modulation input, and mixes
 * part of the last output into what is written. Open allocates the line for the longest delay, and
 * ResetLine sets how much of it is in use. Changes of stream state then pick one of eight loop
 * variants, run directly while the input streams and through ProcessUntilSilent otherwise. The
 * write position and last output are kept between calls, so the sound continues across them.
 */
#include "modules/signal/ug_delay.h"

#include <algorithm>
#include <cmath>

#include "engine/master/IQnAudioMaster.h"

namespace quillon {
namespace {
namespace delay {
// Positions in the order ListPins declares the pins, which both modules share; the interpolation
// switch takes position 4.
constexpr std::int32_t kIn = 0, kModulation = 1, kOut = 2, kTime = 3, kFeedback = 5;
constexpr float kMaxSeconds = 10.0f;
}  // namespace delay
}  // namespace

QUILLON_REGISTER_MODULE(ug_delay, u"Delay", 417, 32829, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_delay2, u"Delay2", 517, 317, ModuleFlag::onStructure);

void ug_delay::ListPins(PinList& pins, const char16_t* modulationDefault,
                        const char16_t* modulationRange, const char16_t* modulationNotes,
                        const char16_t* timeDefault) {
  pins.AudioIn(u"Signal In", &in_).Linear();
  pins.AudioIn(u"Modulation", &modulation_)
      .Default(modulationDefault)
      .Range(modulationRange)
      .Flags(PinFlag::audioInputMark)
      .Notes(modulationNotes);
  pins.AudioOut(u"Signal Out", &out_);
  pins.FloatIn(u"Delay Time (secs)", &seconds_)
      .Default(timeDefault)
      .Flags(PinFlag::minimised)
      .Notes(u"Max delay time in Seconds. Limited to maximum 10s.");
  pins.BoolIn(u"Interpolate Output", &interpolate_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Provides smoother modulation of delay time, but increases CPU load");
  pins.AudioIn(u"Feedback", &feedback_)
      .Default(u"0")
      .Range(u"10,0,10,0")
      .Flags(PinFlag::audioInputMark);
}

void ug_delay::ListInterface(PinList& pins) {
  ListPins(pins, u"5", u"5,-5,5,-5", u"Varies the delay time dynamically ( -5V to +5V )", u"0.25");
}

void ug_delay2::ListInterface(PinList& pins) {
  ListPins(pins, u"10", u"10,0,10,0", u"Varies the delay time dynamically ( 0 to 10V )", u"1.0");
}

std::int32_t ug_delay::LineLength(float seconds, float sampleRate) {
  // Compared in floating point: a NaN or huge time never reaches an integer conversion.
  const float n = sampleRate * seconds;
  // The negated test sends NaN, zero and negative times to one sample. At 48000 Hz, 0.25 s gives
  // 12000 samples and 20 s is cut to 480000.
  if (!(n >= 1.0f)) return 1;
  if (std::trunc(n) > delay::kMaxSeconds * sampleRate)
    return static_cast<std::int32_t>(delay::kMaxSeconds * std::trunc(sampleRate));
  return static_cast<std::int32_t>(n);
}

std::int32_t ug_delay::Open() {
  ug_base::Open();
  Plug(delay::kOut)->TransmitState(Clock(), kStateStreaming);
  // Room for the longest line at this rate (the engine restarts when the rate changes).
  const auto capacity = static_cast<std::int32_t>(delay::kMaxSeconds * SampleRate()) + 1;
  if (!line_ || capacity_ != capacity) {
    line_.reset(
        static_cast<float*>(std::calloc(static_cast<std::size_t>(capacity), sizeof(float))));
    // After a failed allocation capacity_ is 0, so ResetLine sets length_ to -1 and ProcessLine
    // writes silence without touching the null pointer.
    capacity_ = line_ ? capacity : 0;
  }
  ResetLine();
  return 0;
}

void ug_delay::ResetLine() {
  // A line of length L uses entries 0 to L, one more than L, hence capacity_ - 1 here and length_
  // + 1 in the fill.
  length_ = std::min(LineLength(seconds_, SampleRate()), capacity_ - 1);
  if (line_) std::fill_n(line_.get(), length_ + 1, 0.0f);
  write_ = 0;
}

// With L = 1000, a centre of 0.5 and a modulation of 0.25, v is 250, so e is 250, the fraction is
// 0 and the delay is 751 samples.
ug_delay::ReadOffset ug_delay::ReadOffsetFor(float modulation) const {
  const auto l = static_cast<float>(length_);
  const float v = (centre_ - modulation) * l;
  // Below 1 (and NaN) reads the sample just written; L + 1 and above the newest but one.
  if (!(v >= 1.0f)) return {1, 0.0f};
  if (v >= l + 1.0f) return {length_, 0.0f};
  const auto e = static_cast<std::int32_t>(v);
  return {e, v - static_cast<float>(e)};
}

template <bool kInterpolate, bool kModulationStreams, bool kFeedbackStreams>
void ug_delay::ProcessLine(std::int32_t offset, std::int32_t count) {
  if (length_ < 1) {
    std::fill_n(out_ + offset, count, 0.0f);
    return;
  }
  float* line = line_.get();
  const std::int32_t l = length_;
  std::int32_t w = write_;
  float y = last_;
  // Taken once for steady modulation; the streaming variants replace it at each sample.
  ReadOffset read = ReadOffsetFor(modulation_[offset]);
  const float callFeedback = feedback_[offset];
  for (std::int32_t i = offset; i < offset + count; ++i) {
    if constexpr (kModulationStreams) read = ReadOffsetFor(modulation_[i]);
    const float f = kFeedbackStreams ? feedback_[i] : callFeedback;
    line[w] = f * y + in_[i];
    // Entry L stands for entry 0: mirrored before the read, so a read of entry 0 at w = L gets
    // the sample just written like every other read at e = 1.
    if (w == l) line[0] = line[l];
    // With L = 4, w = 3 and e = 3 the sum is 5, which wraps to entry 1, written two samples
    // earlier. Since w and e are at most L, one subtraction is enough and r + 1 never passes entry
    // L.
    std::int32_t r = w + read.e - 1;
    if (r >= l) r -= l;
    y = line[r];
    if constexpr (kInterpolate) y += (line[r + 1] - y) * read.fraction;
    out_[i] = y;
    // Entry L is followed by 1 rather than 0, because entry 0 already holds the same sample; the
    // cycle is therefore L samples long.
    w = w >= l ? 1 : w + 1;
  }
  write_ = w;
  last_ = y;
}

// The table's indices follow the order of the template arguments: interpolation, modulation,
// feedback. A change in one of them needs a new choice.
ug_base::ProcessFunction ug_delay::ChooseLineProcess() const {
  using Variant = void (ug_delay::*)(std::int32_t, std::int32_t);
  static constexpr Variant kVariants[2][2][2] = {
      {{&ug_delay::ProcessLine<false, false, false>, &ug_delay::ProcessLine<false, false, true>},
       {&ug_delay::ProcessLine<false, true, false>, &ug_delay::ProcessLine<false, true, true>}},
      {{&ug_delay::ProcessLine<true, false, false>, &ug_delay::ProcessLine<true, false, true>},
       {&ug_delay::ProcessLine<true, true, false>, &ug_delay::ProcessLine<true, true, true>}}};
  const bool modulationStreams = Plug(delay::kModulation)->streamState == kStateStreaming;
  const bool feedbackStreams = Plug(delay::kFeedback)->streamState == kStateStreaming;
  return static_cast<ProcessFunction>(
      kVariants[interpolate_ ? 1 : 0][modulationStreams ? 1 : 0][feedbackStreams ? 1 : 0]);
}

void ug_delay::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  // A new delay time needs no new loop, since ProcessLine reads length_ and write_ afresh on each
  // call.
  if (plug->index == delay::kTime) {
    ResetLine();
    return;
  }
  const ProcessFunction chosen = ChooseLineProcess();
  SetProcessFunction(chosen);
  if (plug->index == delay::kIn) {
    // At least a block, so a sleeping output's whole block is silent.
    silentCountdown_ = std::max(length_, AudioMaster()->BlockSize());
    Plug(delay::kOut)->TransmitState(time, kStateStreaming);
  }
  if (Plug(delay::kIn)->streamState != kStateStreaming) {
    // The wrapper reaches the loop through this pointer, so it is renewed together with the
    // process function.
    lineProcess_ = chosen;
    SetProcessFunction(&ug_delay::ProcessUntilSilent);
  }
}

void ug_delay::ProcessUntilSilent(std::int32_t offset, std::int32_t count) {
  (this->*lineProcess_)(offset, count);
  const float* out = out_ + offset;
  if (std::any_of(out, out + count, [](float y) { return y != 0.0f; })) {
    silentCountdown_ = std::max(length_, AudioMaster()->BlockSize());
    return;
  }
  // Sound can still sit in the line while the output is 0, so the silence must last the full
  // length. With L = 1000 and calls of 96 samples, the eleventh silent call in a row takes the
  // countdown to -56 and ends processing.
  if ((silentCountdown_ -= count) > 0) return;
  SetProcessFunction(&ug_base::SleepProcess);
  // Stamped at the end of this range, because its zeros still belong to the streaming output.
  Plug(delay::kOut)->TransmitState(Clock() + count, kStateOneOff);
}

}  // namespace quillon
