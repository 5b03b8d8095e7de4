/*
 * Runs the signal through a four-stage ladder whose state lives in state_, with the feedback
 * amount in r_. OnPlugStateChange recomputes the coefficients, picks the per-sample or the fixed
 * loop and starts the checks when the filter was idle. CheckState then books its own next run:
 * once per second while the signal streams, every few blocks while it is static. It ends the chain
 * by setting idle_ and putting the filter to sleep, and the next pin change starts it again.
 */
#include "modules/signal/ug_filter_biquad.h"

#include <cmath>
#include <memory>

#include "engine/master/IQnAudioMaster.h"
#include "engine/module/ModuleClass.h"

namespace quillon {
namespace {
namespace biquad {

// Same order as the pins in ListInterface, so the unread pins need their places too.
enum Pin : std::int32_t { kSignal, kPitch, kResonance, kOutput, kMode, kBoostCut, kFreqScale };
constexpr float kTiny = 1.5e-6f;
// Counted in samples, while kStaticCheckBlocks below counts blocks.
constexpr std::int64_t kFirstCheckDelay = 50;
constexpr std::int64_t kStaticCheckBlocks = 4;

void ResetIfNotFinite(LadderState& s) {
  ZeroIfNotFinite(s.y1, s.y2, s.y3, s.y4, s.oldx, s.oldy1, s.oldy2, s.oldy3);
}

void FlushTiny(float& v) {
  if (std::fabs(v) < kTiny) v = 0.0f;
}

}  // namespace biquad
}  // namespace

QUILLON_REGISTER_MODULE(ug_filter_biquad, u"Moog Filter", 448, 301, ModuleFlag::onStructure);

void ug_filter_biquad::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal", &signal_).Default(u"0").Linear();
  pins.AudioIn(u"Pitch", &pitch_).Default(u"5").Notes(kSwitchablePitchNotes);
  pins.AudioIn(u"Resonance", &resonance_).Default(u"5").Notes(kEmphasisNotes);
  pins.AudioOut(u"Output", &output_).Default(u"0");
  // Declared and never read.
  pins.EnumIn(u"Mode").Default(u"0").List(u"4 Pole LP").Private().Notes(u"Not used at present");
  pins.AudioIn(u"Boost/Cut")
      .Default(u"0")
      .Range(u"10,-10,10,-10")
      .Private()
      .Flags(PinFlag::audioInputMark)
      .Notes(u"For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT");
  ListFreqScalePin(pins, &freqScale_);
}

std::int32_t ug_filter_biquad::Open() {
  scaleTable_.Open(*this, u"Moog LP Scale", true, FillLadderScaleTable);
  kpTable_.Open(*this, u"Moog LP kp", true, FillLadderKpTable);
  ug_base::Open();
  SetProcessFunction(&ug_filter_biquad::ProcessModulated);
  state_ = LadderState{};
  return 0;
}

void ug_filter_biquad::SetCoefficients(float pitch, float resonance) {
  coefficients_ =
      LadderCoefficientsFor(kpTable_.Data(), scaleTable_.Data(), pitch, freqScale_, SampleRate());
  // The feedback depends on the pitch as well, through scale, so a change of either pin has to
  // recompute both parts.
  r_ = coefficients_.scale * resonance;
}

void ug_filter_biquad::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  if (plug->index == biquad::kPitch || plug->index == biquad::kResonance ||
      plug->index == biquad::kFreqScale)
    SetCoefficients(Plug(biquad::kPitch)->GetValue(), Plug(biquad::kResonance)->GetValue());
  if (plug->index == biquad::kSignal) Plug(biquad::kOutput)->TransmitState(time, kStateStreaming);
  if (Plug(biquad::kPitch)->streamState == kStateStreaming ||
      Plug(biquad::kResonance)->streamState == kStateStreaming)
    SetProcessFunction(&ug_filter_biquad::ProcessModulated);
  else
    SetProcessFunction(&ug_filter_biquad::ProcessFixed);
  // idle_ keeps later pin changes from starting a second chain of checks while one is running.
  if (idle_) {
    idle_ = false;
    AddTimedCall<&ug_filter_biquad::CheckState>(Clock() + biquad::kFirstCheckDelay);
  }
}

void ug_filter_biquad::CheckAgainAfterBlocks(std::int64_t blocks) {
  // With 4 blocks of 96 samples the check runs 384 samples from now.
  AddTimedCall<&ug_filter_biquad::CheckState>(Clock() + blocks * AudioMaster()->BlockSize());
}

void ug_filter_biquad::CheckState() {
  LadderState& s = state_;
  // The stages feed one another, so a non-finite y4 is answered by clearing the whole state rather
  // than one value.
  if (!std::isfinite(s.y4)) s = LadderState{};
  if (idle_) return;
  if (Plug(biquad::kSignal)->streamState == kStateStreaming) {
    AddTimedCall<&ug_filter_biquad::CheckState>(Clock() + static_cast<std::int64_t>(SampleRate()));
    return;
  }
  if (std::fabs(s.oldx) < biquad::kTiny) {
    s.oldx = 0.0f;
    // y4 is flushed only for an input of exactly 0. The test for nonzero makes this happen once
    // per decay: y4 = 1e-6 becomes 0 and asks for another check, and with y4 still 0 that check
    // goes on to the scan below.
    const bool zeroY4 = s.y4 != 0.0f && std::fabs(s.y4) < biquad::kTiny &&
                        Plug(biquad::kSignal)->GetValue() == 0.0f;
    if (zeroY4) s.y4 = 0.0f;
    biquad::FlushTiny(s.y1);
    biquad::FlushTiny(s.y2);
    biquad::FlushTiny(s.y3);
    if (zeroY4) {
      // The output buffer still holds samples from before the flush, so the scan waits until new
      // blocks have been written.
      CheckAgainAfterBlocks(biquad::kStaticCheckBlocks);
      return;
    }
  }
  const std::int32_t blockSize = AudioMaster()->BlockSize();
  const float first = output_[0];
  bool constant = true;
  // Compares exactly, over the full block, and stops at the first sample that differs.
  for (std::int32_t i = 1; i < blockSize && constant; ++i) constant = output_[i] == first;
  if (!constant) {
    CheckAgainAfterBlocks(biquad::kStaticCheckBlocks);
    return;
  }
  idle_ = true;
  // No hold block is needed before sleeping, because the scan has just shown that the whole buffer
  // contains one value.
  Plug(biquad::kOutput)->TransmitState(Clock(), kStateStatic);
  SetProcessFunction(&ug_base::SleepProcess);
}

void ug_filter_biquad::ProcessModulated(std::int32_t offset, std::int32_t count) {
  // Both pins are read per sample even if only one streams, so a static pin's buffer must hold its
  // value throughout.
  for (std::int32_t i = offset; i < offset + count; ++i) {
    SetCoefficients(pitch_[i], resonance_[i]);
    output_[i] = LadderStep(state_, signal_[i], r_, coefficients_.p, coefficients_.k);
  }
  biquad::ResetIfNotFinite(state_);
}

void ug_filter_biquad::ProcessFixed(std::int32_t offset, std::int32_t count) {
  LadderState s = state_;
  const float r = r_, p = coefficients_.p, k = coefficients_.k;
  for (std::int32_t i = offset; i < offset + count; ++i)
    output_[i] = LadderStep(s, signal_[i], r, p, k);
  state_ = s;
  biquad::ResetIfNotFinite(state_);
}

}  // namespace quillon
