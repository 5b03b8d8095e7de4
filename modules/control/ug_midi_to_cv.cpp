/*
 * Turns the notes, bends and pressure given to a voice into gate, pitch, velocity and aftertouch
 * signals. The note and controller handlers set targets and put SubProcess back to work;
 * SubProcess writes the outputs block by block and hands over to SleepProcess once nothing needs
 * rendering. Pitch is the sum of two independent parts, glideValue_ and bendValue_, and a part is
 * moving exactly while its increment is not 0. Gate changes are timed calls made slightly after
 * the note event, so a retriggered envelope sees the gate fall before it rises.
 */
#include "modules/control/ug_midi_to_cv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/midi/MidiStatus.h"
#include "engine/module/ModuleClass.h"
#include "engine/midi/hasMidiTuning.h"
#include "engine/voices/VoiceList.h"

namespace quillon {
namespace {
namespace midi_to_cv {
// These are pin positions and must match the order in ListInterface, where the base class's pins
// come first and take 0 and 1. A pin added or moved there shifts the numbers after it.
constexpr std::int32_t kBendRange = 2, kGate = 3, kPitch = 4, kVelocity = 5, kAftertouch = 6,
                       kMonoMode = 7, kPortamentoTime = 9, kVoiceActive = 14;
// Twelve of these steps make 0.1, one octave on the pitch output.
constexpr float kPerSemitone = 0.008333334f;  // 1/12 V in volts/10
constexpr std::int32_t kGateDelay = 3;
constexpr float kShortestGlide = 0.00001f;  // seconds
constexpr std::int16_t kAllKeys = -1;
constexpr DspFlags kFlagsOfNoteVoiceAllocator =
    DspFlag::clonedPerVoice | DspFlag::noteSourceSetsMuteMode;
}  // namespace midi_to_cv
}  // namespace

QUILLON_REGISTER_MODULE(ug_midi_to_cv, u"Midi to CV", 409, 292,
                        ModuleFlag::voiceAllocator | ModuleFlag::ownDspContainer |
                            ModuleFlag::onStructure);

// The flags are set at construction, so they are in place before Open and before any note arrives.
ug_midi_to_cv::ug_midi_to_cv() { AddFlags(midi_to_cv::kFlagsOfNoteVoiceAllocator); }

void ug_midi_to_cv::ListInterface(PinList& pins) {
  ug_notesource::ListInterface(pins);
  pins.EnumIn(u"Bend Range", &bendRange_)
      .Default(u"2")
      .List(u"range 0,12")
      .Notes(u"Maximum MIDI bender range in semitones");
  pins.AudioOut(u"Gate", &gateOut_).Default(u"0").Notes(u"Use this to control an envelope (ADSR)");
  pins.AudioOut(u"Pitch", &pitch_)
      .Default(u"0")
      .Notes(u"Use this to control an Oscillator or Filter Pitch");
  pins.AudioOut(u"Velocity", &velocityOut_)
      .Default(u"0")
      .Notes(u"Provides MIDI velocity level (How fast you hit the key)");
  pins.AudioOut(u"Aftertouch", &aftertouchOut_)
      .Default(u"0")
      .Notes(u"Provides MIDI Aftertouch level");
  pins.EnumIn(u"Mono Mode", &monoMode_)
      .Default(u"0")
      .List(u"On=1,Off=0")
      .Flags(PinFlag::ignorePatchChange)
      .Notes(u"Limit sound to one voice. Enables the Retrigger option");
  pins.EnumIn(u"Retrigger", &retrigger_)
      .Default(u"1")
      .List(u"On=1,Off=0")
      .Flags(PinFlag::ignorePatchChange)
      .Notes(
          u"Retrigger Envelopes when playing legato (you hit a note before releasing "
          u"previous). Used with Mono Mode.");
  pins.AudioIn(u"Portamento Time", &portamentoTime_)
      .Default(u"0")
      .Flags(PinFlag::linearInput | PinFlag::ignorePatchChange)
      .Notes(u"Time for pitch to slide to a new note (When you play legato)");
  pins.EnumIn(u"Mono Note Priority", &monoNotePriority_)
      .Default(u"3")
      .List(u"Off,Low,High,Last")
      .Flags(PinFlag::ignorePatchChange);
  pins.IntIn(u"Polyphony", &polyphonyDummy_)
      .Default(u"6")
      .Flags(PinFlag::noAutomation | PinFlag::isPrivate);
  pins.IntIn(u"Polyphony Reserve", &reserveDummy_)
      .Default(u"3")
      .Flags(PinFlag::noAutomation | PinFlag::isPrivate);
  pins.EnumIn(u"Polyphony Mode", &polyphonyMode_)
      .Default(u"1")
      .List(u"Overriden =-1,Soft Steal, Hard Steal, Overlap");
  pins.FloatIn(u"Voice/Active", &voiceActive_)
      .Flags(PinFlag::polyphonic | PinFlag::hostConnected | PinFlag::isPrivate);
  pins.EnumIn(u"Portamento Rate", &portamentoRate_)
      .Default(u"0")
      .List(u"Constant Time,Constant Rate");
  pins.EnumIn(u"Auto Glide", &autoGlide_).Default(u"0").List(u"Off,On");
  pins.MidiOut(u"MIDI Out").Default(u"0").Private();
}

std::int32_t ug_midi_to_cv::Open() {
  const std::int32_t result = ug_notesource::Open();
  Plug(midi_to_cv::kPitch)->TransmitState(Clock(), kStateOneOff);
  velocity_.Open(Plug(midi_to_cv::kVelocity));
  aftertouch_.Open(Plug(midi_to_cv::kAftertouch));
  gate_.Open(Plug(midi_to_cv::kGate));
  return result;
}

void ug_midi_to_cv::Resume() {
  ug_notesource::Resume();
  velocity_.Resume();
  aftertouch_.Resume();
  gate_.Resume();
  // The next note sets its velocity at once and does not ramp from a level left from before the
  // pause.
  firstNote_ = true;
}

void ug_midi_to_cv::Run() { SetProcessFunction(&ug_midi_to_cv::SubProcess); }

void ug_midi_to_cv::HandleEvent(TimedEvent* event) {
  // A pending note is started at the event's own time and the event ends here; the base class does
  // not see it.
  if (event->type == kEventPendingNoteOrState) {
    if (VoiceList* voices = Voices()) voices->StartPendingNote(event->time);
    return;
  }
  ug_notesource::HandleEvent(event);
}

void ug_midi_to_cv::OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) {
  if (message.size() >= 3) {
    std::int32_t kind = message[0] & midi::kKindMask;
    const std::int32_t d1 = message[1] & 0x7F, d2 = message[2] & 0x7F;
    if (kind == midi::kPolyPressure) {
      // Key pressure concerns one key, so it goes to the voice list for that key and is not passed
      // on to the base class.
      if (VoiceList* voices = Voices())
        voices->PostEventToKeyVoice(time, static_cast<std::int16_t>(d1),
                                    static_cast<std::int16_t>(d2));
      return;
    }
    // Controllers 120 (all sound off) and 123 (all notes off) also clear the record of held keys.
    // The message still goes on to the base class afterwards.
    if (kind == midi::kControlChange && (d1 == 120 || d1 == 123))
      if (VoiceList* voices = Voices()) voices->ClearKeyStates();
  }
  ug_notesource::OnMidiData(time, message);
}

// Tells what is connected to Pitch whether to expect changing samples or one steady value. Both
// increments must be final before this call, since they decide the state. Restarting the countdown
// makes SubProcess write the steady value into the buffer again.
void ug_midi_to_cv::SetPitchStream(std::int64_t time) {
  const bool moving = glideIncrement_ != 0.0f || bendIncrement_ != 0.0f;
  Plug(midi_to_cv::kPitch)->TransmitState(time, moving ? kStateStreaming : kStateOneOff);
  ResetStaticCountdown();
}

void ug_midi_to_cv::OnNoteOn(std::int16_t key, std::int16_t velocity, std::int32_t tuning) {
  const std::int64_t now = Clock();
  lastKey_ = key;
  Run();
  // The bend of channel 1 whatever the channel: other channels reach voices as bend events.
  const MidiChannelState* channels = Channels();
  // Target and current value are set together, so the note starts already bent and does not slide
  // there. With a range of 2 and a bend of 1 the offset is 2 / 120, about 0.0167.
  bendTarget_ = bendValue_ =
      channels ? bendRange_ * channels[0].bend * midi_to_cv::kPerSemitone : 0.0f;
  bendIncrement_ = 0.0f;

  const std::int32_t mode = GetVoiceAllocationMode() & 0xFF;
  const bool mono = mode >= kMonoLegato;
  // With Auto Glide on, only a note played while the gate is still open glides. The gate has to be
  // read here, before the next line may close it.
  const bool glide = mono && (autoGlide_ == 0 || gate_.Value() > 0.0f);
  // Mono legato leaves an open gate open, so the envelope runs on; the other modes close it now
  // and GateOn reopens it three samples later.
  if (mode == kMonoRetrigger || !mono) gate_.SetValueRamped(now, 0.0f, 0);

  const float v = velocity * midi::kPerUnit127;
  if (firstNote_) {
    velocity_.SetValueRamped(now, v, 0);
  } else {
    // The ramp grows with the size of the change: 60 for an equal velocity, 90 for a change of
    // 0.5, 120 for a full change from 0 to 1.
    velocity_.SetValueRamped(
        now, v, static_cast<std::int32_t>((std::fabs(v - velocity_.Value()) + 1.0f) * 60.0f));
  }
  firstNote_ = false;
  AddTimedCall<&ug_midi_to_cv::GateOn>(now + midi_to_cv::kGateDelay);

  // The tuning divided by kSemitone is a note number that may have a fraction. Note 69 gives 0.5,
  // note 81 an octave above gives 0.6.
  pitchTarget_ =
      (static_cast<float>(tuning) / hasMidiTuning::kSemitone - 69.0f) * midi_to_cv::kPerSemitone +
      0.5f;
  glideIncrement_ = 0.0f;
  const UPlug* time = Plug(midi_to_cv::kPortamentoTime);
  const float t = glide && time->GetSamplePtr() ? time->GetValue() : 0.0f;
  // The exponent reduces to 10 * t - 8.67, so each 0.1 on the pin doubles the time: 0.5 gives
  // about 0.079 s and 1.0 about 2.5 s. Exactly 0 is treated apart, as the curve itself never
  // reaches 0.
  const float seconds =
      t == 0.0f
          ? 0.0f
          : static_cast<float>(std::exp2(((10.0 * t - 2.0) * 12000.0 * 0.1 - 8000.0) / 1200.0));
  // Shorter glides jump straight to the target, which also keeps a time of 0 out of the divisions
  // below.
  if (glide && seconds >= midi_to_cv::kShortestGlide) {
    const float samples = seconds * SampleRate();
    // Constant Time covers any distance in the given seconds. Constant Rate covers 0.1, one
    // octave, in that time, so a glide of two octaves lasts twice as long.
    if (portamentoRate_ == 0)
      glideIncrement_ = (pitchTarget_ - glideValue_) / samples;
    else
      glideIncrement_ = (pitchTarget_ > glideValue_ ? 0.1f : -0.1f) / samples;
    // An increment of 0 means no glide is running, so the value must already be the target.
    if (glideIncrement_ == 0.0f) glideValue_ = pitchTarget_;
  } else {
    glideValue_ = pitchTarget_;
  }
  SetPitchStream(now);
}

void ug_midi_to_cv::GateOn() {
  Run();
  gate_.SetValueRamped(Clock(), 1.0f, 0);
  gateOnTime_ = Clock();
}

void ug_midi_to_cv::OnNoteOff(std::int16_t, std::int16_t) {
  Wake();
  Run();
  // Delayed as much as the gate's opening, so the gate keeps the note's length: on at 100 and off
  // at 150 give a gate from 103 to 153.
  AddTimedCall<&ug_midi_to_cv::GateOff>(Clock() + midi_to_cv::kGateDelay);
}

void ug_midi_to_cv::GateOff() {
  // A note-on and note-off at the same time put both calls on the same sample. If GateOn has just
  // run, closing waits one more sample so the envelope still sees the gate.
  if (Clock() == gateOnTime_) {  // high for at least one sample
    AddTimedCall<&ug_midi_to_cv::GateOff>(Clock() + 1);
    return;
  }
  Run();
  gate_.SetValueRamped(Clock(), 0.0f, 0);
}

void ug_midi_to_cv::OnPitchBend(float bend) {
  Wake();
  const bool wasSlewing = bendIncrement_ != 0.0f;
  lastBend_ = bend;
  bendTarget_ = bendRange_ * bend * midi_to_cv::kPerSemitone;
  // Spreads the bend over 1/60 second, 800 samples at 48 kHz, to avoid audible steps. A new bend
  // during the slew starts from the value reached so far.
  bendIncrement_ = (bendTarget_ - bendValue_) / (SampleRate() * 0.016666668f);
  // If a bend was already moving, SubProcess is running and the plug is streaming, so only a slew
  // that starts from rest has to set them up.
  if (!wasSlewing && bendIncrement_ != 0.0f) {
    Run();
    ResetStaticCountdown();
    Plug(midi_to_cv::kPitch)->TransmitState(Clock(), kStateStreaming);
  }
}

void ug_midi_to_cv::OnTuningChange(float pitch) {
  Wake();
  // The pitch comes in the output's own scale. Setting the target as well and stopping the glide
  // keeps an earlier glide from pulling the pitch away again.
  pitchTarget_ = glideValue_ = pitch;
  glideIncrement_ = 0.0f;
  Run();
  ResetStaticCountdown();
  Plug(midi_to_cv::kPitch)->TransmitState(Clock(), kStateOneOff);
}

void ug_midi_to_cv::OnAftertouch(float pressure) {
  aftertouch_.SetValue(Clock(), pressure);
  Run();
}

void ug_midi_to_cv::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  // A change of voice activity makes the next velocity jump, as no ramp from an earlier note's
  // level is wanted.
  if (plug->index == midi_to_cv::kVoiceActive) firstNote_ = true;
  // Applies the last bend again, so a wheel that is held follows the new range.
  if (plug->index == midi_to_cv::kBendRange) OnPitchBend(lastBend_);
  // Only the first clone acts, so the voice list is asked once and not by each voice. Switching
  // mono mode on releases all keys; switching it off releases none.
  if (plug->index == midi_to_cv::kMonoMode && IsFirstClone() && monoMode_ != 0)
    if (VoiceList* voices = Voices()) voices->ReleaseVoiceForKey(Clock(), midi_to_cv::kAllKeys);
  ug_notesource::OnPlugStateChange(time, plug, state);
}

// Writes the block in runs of constant increments. Each pass either fills the block or ends at
// least one slew, so the loop needs three passes at most.
void ug_midi_to_cv::RenderSlew(std::int32_t offset, std::int32_t count) {
  const std::int64_t start = Clock();
  std::int32_t done = 0;
  while (done < count && (glideIncrement_ != 0.0f || bendIncrement_ != 0.0f)) {
    std::int32_t n = count - done;
    bool glideEnds = false, bendEnds = false;
    if (glideIncrement_ != 0.0f) {
      // Steps left to the target, plus a half for rounding. With 0.05 to go at 0.01 a step this is
      // about 5.5, so a block of 64 is cut to 5 samples. With exactly 5 samples left the glide
      // does not end yet; the next block finds 0.5, writes no step and ends it.
      const float g = (pitchTarget_ - glideValue_) / glideIncrement_ + 0.5f;
      if (n > g) {
        glideEnds = true;
        n = g > 0.0f ? static_cast<std::int32_t>(g) : 0;
      }
    }
    if (bendIncrement_ != 0.0f) {
      const float k = (bendTarget_ - bendValue_) / bendIncrement_ + 0.5f;
      if (n > k) {
        bendEnds = true;
        n = std::min(n, k > 0.0f ? static_cast<std::int32_t>(k) : 0);
      }
    }
    float* out = pitch_ + offset + done;
    for (std::int32_t i = 0; i < n; ++i) {
      glideValue_ += glideIncrement_;
      bendValue_ += bendIncrement_;
      out[i] = glideValue_ + bendValue_;
    }
    done += n;
    if (glideEnds) {
      glideIncrement_ = 0.0f;
      // Takes the exact target, so rounding errors from the repeated additions do not stay in the
      // held pitch.
      glideValue_ = pitchTarget_;
    }
    if (bendEnds) {
      bendIncrement_ = 0.0f;
      bendValue_ = bendTarget_;
    }
    // The steady state is announced only when both parts are at rest; while one still moves, the
    // pitch goes on streaming.
    if ((glideEnds || bendEnds) && glideIncrement_ == 0.0f && bendIncrement_ == 0.0f)
      Plug(midi_to_cv::kPitch)->TransmitState(start + done + 1, kStateOneOff);
  }
  // The samples after the last slew hold the final pitch up to the end of the block.
  for (std::int32_t i = done; i < count; ++i) pitch_[offset + i] = glideValue_ + bendValue_;
}

void ug_midi_to_cv::SubProcess(std::int32_t offset, std::int32_t count) {
  bool canSleep = true;
  if (glideIncrement_ != 0.0f || bendIncrement_ != 0.0f) {
    canSleep = false;
    RenderSlew(offset, count);
  } else if (StaticCountdown() > 0) {
    const float value = glideValue_ + bendValue_;
    for (std::int32_t i = 0; i < count; ++i) pitch_[offset + i] = value;
    if (!CountDownStatic(count)) canSleep = false;
  }
  gate_.Process(offset, count, canSleep);
  velocity_.Process(offset, count, canSleep);
  aftertouch_.Process(offset, count, canSleep);
  // Decided last, after pitch and the three other outputs have been processed. The handlers call
  // Run to bring SubProcess back.
  if (canSleep) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
