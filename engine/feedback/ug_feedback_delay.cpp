/*
 * Carries a signal round a feedback loop through two modules joined by partner pointers. The sink
 * copies its input straight into the partner's output buffer and posts each relevant state change
 * to the partner as an event dated one block later, which the partner then transmits from its own
 * audio output. Walks over the graph are handed across the same pointers, downstream from the sink
 * and upstream from the other half. Link must have joined the two before any of this has an
 * effect.
 */
#include "engine/feedback/ug_feedback_delay.h"

#include <algorithm>
#include <memory>

#include "engine/module/FeedbackTrace.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/feedback/FeedbackPairClone.h"
#include "engine/module/ModuleClass.h"

namespace quillon {
namespace {

// Positions in the order of ListInterface. Both halves list one input first, which puts the shared
// outputs at 1 and 2; a pin added before them shifts these numbers.
constexpr std::int32_t kAudioOut = 1;
constexpr std::int32_t kDelayTimeOut = 2;
constexpr char16_t kDelayTimeNotes[] =
    u"The delay in milliseconds that this module adds to the signal (OUTPUT ONLY).";

void ListOutputs(PinList& pins, float** audio, float** delayTime) {
  pins.AudioOut(u"Audio Out", audio).Default(u"5");
  pins.AudioOut(u"Delay Time Out", delayTime).Default(u"5").Notes(kDelayTimeNotes);
}

void AnnounceOutputs(ug_base& m) {
  for (const std::int32_t pin : {kAudioOut, kDelayTimeOut})
    if (UPlug* p = m.Plug(pin)) p->TransmitState(0, kStateOneOff);
}

}  // namespace

QUILLON_REGISTER_MODULE(ug_feedback_delay, u"Feedback Delay", 524, 324, ModuleFlag::onStructure);

// The result is a tenth of the block's length in milliseconds: 96 samples at 48000 Hz last 2 ms
// and give 0.2.
float FeedbackDelayTimeValue(std::int32_t blockLength, float sampleRate) {
  return static_cast<float>(blockLength) * 100.0f / sampleRate;
}

// Linking again overwrites the pointers, so an output half shared by several sinks points back at
// the one linked last, while each sink still points at it.
void ug_feedback_delay::Link(ug_feedback_delay& sink, ug_feedback_delay_out& out) {
  sink.partner_ = &out;
  out.partner_ = &sink;
  for (const std::u16string_view name : {u"Audio Out", u"Delay Time Out"}) {
    UPlug* from = sink.GetPlugByName(name);
    UPlug* to = out.GetPlugByName(name);
    if (from && to) from->proxy = to;
  }
}

void ug_feedback_delay::ListInterface(PinList& pins) {
  pins.AudioIn(u"Audio In", &inputSamples_).Default(u"0").Linear();
  ListOutputs(pins, &outputSamples_, &delayTimeSamples_);
}

std::int32_t ug_feedback_delay::Open() {
  ug_base::Open();
  SetProcessFunction(&ug_feedback_delay::CopyToPartner);
  AnnounceOutputs(*this);
  return 0;
}

// Both halves link when cloned, so neither has to be cloned first.
std::unique_ptr<ug_base> ug_feedback_delay::Clone(CloneMap& map) {
  std::unique_ptr<ug_base> clone = ug_base::Clone(map);
  LinkCloneOfPair<ug_feedback_delay, ug_feedback_delay_out>(clone.get(), partner_, map);
  return clone;
}

// The path continues in the partner, whose trace is the result; an unlinked sink gives null.
std::unique_ptr<FeedbackTrace> ug_feedback_delay::FindPolyphonicPath() {
  ug_base::FindPolyphonicPath();
  return partner_ ? partner_->FindPolyphonicPath() : nullptr;
}

void ug_feedback_delay::PropagateVoiceDownstream(std::int32_t voiceId) {
  ug_base::PropagateVoiceDownstream(voiceId);
  if (partner_) partner_->PropagateVoiceDownstream(voiceId);
}

void ug_feedback_delay::CopyToPartner(std::int32_t offset, std::int32_t count) {
  // A sink the document never linked copies nowhere rather than crash.
  if (!partner_ || !partner_->outputSamples_ || !inputSamples_) return;
  std::copy_n(inputSamples_ + offset, count, partner_->outputSamples_ + offset);
}

// Keeps copying until a full block of the settled value has been written, then sleeps. With a
// block of 96, a first call of 64 samples leaves 32, so the copy goes on into the next call;
// sleeping earlier would leave old samples in the rest of the partner's buffer.
void ug_feedback_delay::CopyToPartnerUntilStatic(std::int32_t offset, std::int32_t count) {
  CopyToPartner(offset, count);
  staticCountdown_ -= count;
  if (staticCountdown_ <= 0) SetProcessFunction(&ug_base::SleepProcess);
}

void ug_feedback_delay::PostStateToPartner(std::int64_t time, std::int32_t state) {
  if (!partner_) return;
  // The state travels in parm1. When the pool is exhausted Make gives null, which AddEvent
  // ignores, so the change is dropped.
  partner_->AddEvent(Events().Make(time, kEventPendingNoteOrState, state));
}

void ug_feedback_delay::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  const std::int64_t later = time + AudioMaster()->BlockSize();
  if (state == kStateOneOff) {
    const float v = plug->GetValue();
    // A repeated one-off state with an unchanged value is not passed on, so a loop that has
    // settled stops sending itself messages. NaN never compares equal and therefore counts as a
    // change.
    if (state != lastInputState_ || !(v == lastStaticValue_)) PostStateToPartner(later, state);
    lastStaticValue_ = v;
  } else {
    PostStateToPartner(later, state);
  }
  lastInputState_ = state;
  if (state == kStateStreaming) {
    SetProcessFunction(&ug_feedback_delay::CopyToPartner);
  } else {
    // Restarts the countdown even when nothing was posted, since the buffer must again be filled
    // with the current value.
    staticCountdown_ = AudioMaster()->BlockSize();
    SetProcessFunction(&ug_feedback_delay::CopyToPartnerUntilStatic);
  }
}

void ug_feedback_delay_out::ListInterface(PinList& pins) {
  pins.EnumIn(u"").Default(u"0");
  ListOutputs(pins, &outputSamples_, &delayTimeSamples_);
}

std::int32_t ug_feedback_delay_out::Open() {
  ug_base::Open();
  staticCountdown_ = AudioMaster()->BlockSize();
  AnnounceOutputs(*this);
  return 0;
}

void ug_feedback_delay_out::HandleEvent(TimedEvent* event) {
  if (event->type != kEventPendingNoteOrState) {
    ug_base::HandleEvent(event);
    return;
  }
  // The sink already added the block of delay to the event's time, so it is passed on as it
  // stands.
  if (UPlug* out = Plug(kAudioOut)) out->TransmitState(event->time, event->parm1);
}

std::unique_ptr<ug_base> ug_feedback_delay_out::Clone(CloneMap& map) {
  std::unique_ptr<ug_base> clone = ug_base::Clone(map);
  LinkCloneOfPair<ug_feedback_delay, ug_feedback_delay_out>(clone.get(), partner_, map);
  return clone;
}

void ug_feedback_delay_out::MarkPolyphonicUpstream() {
  ug_base::MarkPolyphonicUpstream();
  if (partner_) partner_->MarkPolyphonicUpstream();
}

void ug_feedback_delay_out::PropagateVoiceUpstream(std::int32_t voiceId) {
  ug_base::PropagateVoiceUpstream(voiceId);
  if (partner_) partner_->PropagateVoiceUpstream(voiceId);
}

// The value is constant, so one block of it, counted down from Open, fills the buffer and the
// module can sleep. A state posted by the sink still wakes it through AddEvent unless it is
// suspended.
void ug_feedback_delay_out::OutputDelayTime(std::int32_t offset, std::int32_t count) {
  if (delayTimeSamples_)
    std::fill_n(delayTimeSamples_ + offset, count,
                FeedbackDelayTimeValue(AudioMaster()->BlockSize(), AudioMaster()->SampleRate()));
  staticCountdown_ -= count;
  if (staticCountdown_ <= 0) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
