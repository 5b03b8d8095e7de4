/*
 * Turns incoming MIDI and host time info into code and value pairs for the structure's patch
 * manager. HandleEvent filters MIDI by channel_ and passes it to OnMidiData, which hands
 * controllers and SysEx on to their own handlers. OnHostTimeInfo reports tempo, transport and
 * position, and switches between SleepProcess and ProcessSongPosition, which carries songPosition_
 * forward until the next info corrects it. Separately, Open may start a timer whose ticks pump GUI
 * messages and queue their own successors. Patches() may be null, so each use tests it.
 */
#include "modules/control/ug_patch_automator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/events/TimedEvent.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/master/QnAudioMaster.h"
#include "engine/midi/MidiControllers.h"
#include "engine/midi/MidiStatus.h"
#include "engine/module/DspFactory.h"
#include "engine/module/IDspPatchManager.h"
#include "engine/module/IDspStructure.h"
#include "engine/voices/VoiceList.h"
#include "modules/control/ug_midi_device.h"

namespace quillon {

QUILLON_REGISTER_RECORD_MODULE(ug_patch_automator, u"QN Patch Automator", 415, 292,
                               ModuleFlag::ownDspContainer | ModuleFlag::onStructure);

namespace {

enum Pin : std::int32_t { kChannelPin, kMidiInPin, kMidiOutPin, kHiddenOutPin, kSendAllPin };

constexpr float kOneOver16383 = 6.1038882e-05f;
// 16256 is 127 * 128, the largest 7-bit value moved to the upper half of a 14-bit one.
constexpr float kOneOver16256 = 6.1515748e-05f;
constexpr float kOneOver255 = 0.0039215689f;
constexpr float kReleaseVelocity = 0.503937f;  // 64 / 127
constexpr std::int32_t kTransportPlayingBit = vst2::kVstTransportPlaying;

}  // namespace

ug_patch_automator::ug_patch_automator() {
  AddFlags(DspFlag::runsEarly);
  // There is no work per block until the transport plays, since MIDI and timer ticks arrive as
  // events.
  SetProcessFunction(&ug_base::SleepProcess);
}

void ug_patch_automator::ListInterface(PinList& pins) {
  // This pin and "MIDI In" bind no member: the filter in HandleEvent uses channel_, which
  // SetMidiChannel sets.
  pins.EnumIn(u"Channel")
      .List(u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange)
      .Private();
  pins.MidiIn(u"MIDI In").Default(u"0");
  pins.MidiOut(u"MIDI Out", &midiOut_);
  pins.MidiOut(u"Hidden Output", &hiddenOut_).Default(u"0").Private();
  pins.BoolIn(u"Send All On Patch Change", &sendAllOnPatchChange_)
      .Default(u"0")
      .Flags(PinFlag::minimised);
}

// The integer division rounds the block count down, so the period is at most 10 ms unless a single
// block is longer. At 44100 Hz with blocks of 64, 44100 / 6400 gives 6 blocks, or 384 samples;
// with blocks of 512 the quotient is 0 and one block is used. Raising blockSize to at least 1
// keeps the divisor from being zero.
std::int32_t ug_patch_automator::TimerPeriod(float sampleRate, std::int32_t blockSize) {
  const std::int32_t block = std::max(blockSize, 1);
  const auto rate = static_cast<std::int64_t>(std::floor(sampleRate));
  return block * static_cast<std::int32_t>(
                     std::max<std::int64_t>(1, rate / (100 * static_cast<std::int64_t>(block))));
}

IDspPatchManager* ug_patch_automator::Patches() { return GetPatchManager(); }

VoiceList* ug_patch_automator::Voices() { return dynamic_cast<VoiceList*>(ParameterOwner()); }

std::int32_t ug_patch_automator::Open() {
  ug_base::Open();
  SetProcessFunction(&ug_base::SleepProcess);
  // With this option on, opening counts as a program change too.
  if (sendAllOnPatchChange_)
    if (IDspPatchManager* patches = Patches()) patches->OnProgramChanged();
  // Only the outermost structure of the top-level engine services the queue.
  auto* structure = dynamic_cast<ug_base*>(Parent());
  const bool outermost = structure != nullptr && structure->Parent() == nullptr;
  if (outermost && dynamic_cast<QnAudioMaster*>(AudioMaster()) != nullptr) {
    period_ = TimerPeriod(AudioMaster()->SampleRate(), AudioMaster()->BlockSize());
    if (TimedEvent* tick = Events().Make(Clock() + period_, kEventTimerTick)) AddEvent(tick);
  }
  return 0;
}

void ug_patch_automator::HandleEvent(TimedEvent* event) {
  switch (event->type) {
    case kEventTimerTick:
      AudioMaster()->PumpGuiMessages();
      // The next tick counts from this event's own time, not from Clock(), so the spacing does not
      // drift.
      if (TimedEvent* tick = Events().Make(event->time + period_, kEventTimerTick)) AddEvent(tick);
      break;
    case UET_EVENT_MIDI: {
      const std::span<const std::uint8_t> message = ug_midi_device::MidiBytes(*event);
      if (ug_midi_device::PassesChannel(channel_, message)) OnMidiData(event->time, message);
      break;
    }
    default:
      ug_base::HandleEvent(event);
  }
}

void ug_patch_automator::Send(std::int64_t time, std::int32_t code, float value) {
  if (IDspPatchManager* patches = Patches()) patches->OnMidiController(time, code, value);
}

// Raw values keep their own unit: a tempo of 120 BPM goes out as the float 120, not scaled to
// 0..1. The pointer is to this call's parameter, so it is valid only until the call returns.
void ug_patch_automator::SendRaw(std::int64_t time, std::int32_t code, float value) {
  if (IDspPatchManager* patches = Patches())
    patches->OnControllerRawValue(time, code, &value, sizeof value);
}

float ug_patch_automator::PitchOfKey(std::int32_t key) const {
  return ((GetTuning(key) * 0.083333336f) - 0.75f) * 0.1f;
}

void ug_patch_automator::OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) {
  if (message.empty()) return;
  const std::uint8_t status = message[0];
  // SysEx is tested on the whole status byte, because the mask below would strip its low four bits
  // as if they were a channel.
  if (status == midi::kSysEx) {
    OnSysex(time, message);
    return;
  }
  // A byte beyond the end reads as -1, so each case can drop a truncated message instead of
  // reading past the span.
  auto data = [&](std::size_t i) -> std::int32_t {
    return i < message.size() ? message[i] & 0x7F : -1;
  };
  const std::int32_t a = data(1);
  const std::int32_t b = data(2);
  switch (status & midi::kKindMask) {
    case midi::kNoteOn:
      if (a < 0 || b < 0) return;
      // A note-on with velocity 0 is a note-off in MIDI and falls through to that case.
      if (b > 0) {
        Send(time, kVoiceGate + a, 1.0f);
        Send(time, kVoicePitch + a, PitchOfKey(a));
        Send(time, kVoiceVelocityOn + a, static_cast<float>(b) * midi::kPerUnit127);
        return;
      }
      [[fallthrough]];
    case midi::kNoteOff:
      if (a < 0 || b < 0) return;
      // The release velocity goes ahead of the gate, so it is already in place when the gate
      // closes.
      Send(time, kVoiceVelocityOff + a, static_cast<float>(b) * midi::kPerUnit127);
      Send(time, kVoiceGate + a, 0.0f);
      return;
    case midi::kPolyPressure:
      if (a >= 0 && b >= 0)
        Send(time, kVoiceAftertouch + a, static_cast<float>(b) * midi::kPerUnit127);
      return;
    case midi::kControlChange:
      if (a >= 0 && b >= 0)
        OnController(time, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
      return;
    case midi::kProgramChange:
      if (a >= 0)
        if (IDspPatchManager* patches = Patches()) patches->SetProgram(a);
      return;
    case midi::kChannelPressure:
      if (a >= 0) Send(time, kChannelPressure, static_cast<float>(a) * midi::kPerUnit127);
      return;
    case midi::kPitchBend:
      // The first data byte is the low half. A centred wheel sends 0 and 64, which makes 8192 and
      // a value of about 0.50003.
      if (a >= 0 && b >= 0) Send(time, kBender, static_cast<float>(b * 128 + a) * kOneOver16383);
      return;
    default:
      return;
  }
}

void ug_patch_automator::OnController(std::int64_t time, std::uint8_t c, std::uint8_t v) {
  switch (c) {
    case kCcNrpnMsb:
      // Selecting an NRPN deselects the RPN and the other way round, so at most one of the two is
      // set. The half not yet received after kNoneSelected counts as 127: MSB 1 alone gives 255,
      // and LSB 2 after it gives 130.
      nrpn_ = static_cast<std::uint16_t>((nrpn_ & 0x007F) + v * 128);
      rpn_ = kNoneSelected;
      return;
    case kCcNrpnLsb:
      nrpn_ = static_cast<std::uint16_t>((nrpn_ & 0x3F80) + v);
      rpn_ = kNoneSelected;
      return;
    case kCcRpnMsb:
      rpn_ = static_cast<std::uint16_t>((rpn_ & 0x007F) + v * 128);
      nrpn_ = kNoneSelected;
      return;
    case kCcRpnLsb:
      rpn_ = static_cast<std::uint16_t>((rpn_ & 0x3F80) + v);
      nrpn_ = kNoneSelected;
      return;
    case kCcDataEntry:
    case kCcDataEntryLsb: {
      // NRPNs use keys 0 to 0x3FFF and RPNs 0x4000 to 0x7FFF, so equal numbers do not share an
      // entry. With nothing selected the key is 0xFFFF, a slot of its own.
      const std::uint16_t key =
          nrpn_ != kNoneSelected ? nrpn_ : static_cast<std::uint16_t>(rpn_ | 0x4000);
      std::int32_t& entry = dataEntry_[key];
      // Each message replaces its own 7 bits and keeps the others; a new entry starts at 0. MSB 64
      // gives 8192, and LSB 10 after it gives 8202, with a value sent for each.
      entry = c == kCcDataEntry ? (entry & 0x007F) | (v << 7) : (entry & 0x3F80) | v;
      const std::int32_t code = rpn_ != kNoneSelected    ? kRpn + rpn_
                                : nrpn_ != kNoneSelected ? kNrpn + nrpn_
                                                         : kController + kCcDataEntry;
      Send(time, code, static_cast<float>(entry) * kOneOver16383);
      return;
    }
    default:
      // This amounts to v / 127; the min keeps rounding from carrying 127 above 1.
      Send(time, kController + c, std::min(1.0f, static_cast<float>(v * 128) * kOneOver16256));
      break;
  }
  // All sound off (120) and all notes off (123) also release every key, whether or not it sounds,
  // after being reported as controllers themselves. Only the default case gets this far, as the
  // others return.
  if (c == 120 || c == 123) {
    for (std::int32_t k = 0; k < kKeyCount; ++k) {
      Send(time, kVoiceVelocityOff + k, kReleaseVelocity);
      Send(time, kVoiceGate + k, 0.0f);
    }
  }
}

void ug_patch_automator::OnSysex(std::int64_t time, std::span<const std::uint8_t> message) {
  if (message.size() < 2) return;
  std::int32_t id = message[1];
  // A zero first byte announces a manufacturer id of two further bytes.
  if (id == 0) {
    if (message.size() < 4) return;
    id = message[2] * 256 + message[3];
  }
  if (id == 0x41) {
    // The third byte from the end is the last data byte when a checksum and the closing F7 follow
    // it.
    if (message.size() >= 3)
      Send(time, kSysex, static_cast<float>(message[message.size() - 3]) * kOneOver255);
  } else if (id == 0x7F && message.size() > 3) {
    if (message[3] == 0x08) ApplyTuningSysex(time, message);
    // Key-based instrument control, all sound off: byte 6 is the key (one above 127 is none).
    if (message[3] == 0x0A && message.size() > 7 && message[7] == 0x78)
      if (VoiceList* voices = Voices()) voices->CutVoicesOfKey(time, message[6]);
  } else if (id == 0x7E && message.size() > 3 && message[3] == 0x08) {
    ApplyTuningSysex(time, message);
  }
}

// The tuning argument is not used: PitchOfKey fetches the key's tuning through GetTuning.
void ug_patch_automator::OnTuningChanged(std::int64_t time, std::int32_t key, std::int32_t) {
  Send(time, kVoicePitch + key, PitchOfKey(key));
}

void ug_patch_automator::RequestHostTimeInfo() {
  if (timeInfoRequested_) return;
  timeInfoRequested_ = true;
  AudioMaster()->RegisterTimeInfoClient(this);
}

void ug_patch_automator::OnHostTimeInfo(const HostTimeInfo& info) {
  Wake();
  const std::int64_t now = Clock();
  const bool playing = (info.flags & kTransportPlayingBit) != 0;
  if (static_cast<double>(tempo_) != info.tempo) {
    // tempo_ is negative only before the first info. Setting playing_ to the opposite makes the
    // test below report the transport state once, even if it is stopped.
    if (tempo_ < 0.0f) playing_ = !playing;
    tempo_ = static_cast<float>(info.tempo);
    SendRaw(now, kTempo, tempo_);
    // This equals tempo / (60 * sample rate). At 120 BPM and 48000 Hz a quarter of a beat lasts
    // 6000 samples, so a sample is 1/24000 beat. A tempo of zero must not reach the division.
    if (tempo_ > 0.0f) beatsPerSample_ = 0.25 / (AudioMaster()->SampleRate() * 15.0 / tempo_);
  }
  if (playing != playing_) {
    playing_ = playing;
    Send(now, kTransportPlaying, playing ? 1.0f : 0.0f);
    if (playing) {
      SetProcessFunction(&ug_patch_automator::ProcessSongPosition);
    } else {
      SendRaw(now, kSongPosition, static_cast<float>(info.ppqPos));
      SetProcessFunction(&ug_base::SleepProcess);
    }
  }
  // While playing, songPosition_ is the position ProcessSongPosition predicted. A gap within 0.001
  // beat is taken over silently as drift; a larger one is a jump and is reported at once.
  const double moved = songPosition_ - info.ppqPos;
  songPosition_ = info.ppqPos;
  if (moved < -0.001 || moved > 0.001)
    SendRaw(now, kSongPosition, static_cast<float>(songPosition_));
}

// A whole beat is crossed when the floor changes within the block, and its sample is counted back
// from the block's end. With 1/24000 beat per sample, 64 samples and a start at 0.999, next is
// about 1.00167, which is 40 samples past the beat, so the report lands at offset 24. Testing
// beatsPerSample_ first avoids dividing by zero before a tempo is known.
void ug_patch_automator::ProcessSongPosition(std::int32_t, std::int32_t count) {
  const double next = songPosition_ + count * beatsPerSample_;
  if (beatsPerSample_ > 0.0 && std::floor(next) > std::floor(songPosition_)) {
    const double offset = count - (next - std::floor(next)) / beatsPerSample_;
    SendRaw(Clock() + std::llround(offset), kSongPosition, static_cast<float>(std::floor(next)));
  }
  songPosition_ = next;
}

}  // namespace quillon
