/*
 * Turns MIDI notes into one voice's two output buffers. OnNoteOn resolves a zone, reads its
 * envelope times, starts the sample at ComputeStep's rate and enters the attack. ProcessVoice then
 * cuts each block at nextEvent_, where AdvanceEnvelope moves stage_ on. A finished voice goes
 * through ProcessFinishing to ProcessIdle and then sleeps. The clones share the bank, so the first
 * clone alone changes its channels, while each clone takes its own hold of a new bank. Open must
 * run before any note, as it sets the interpolation table and link_.
 */
#include "modules/samples/soundfont/ug_sample_player2.h"

#include <algorithm>
#include <cmath>

#include "engine/events/TimedEvent.h"
#include "engine/module/DspFlags.h"
#include "engine/module/ModuleDescription.h"
#include "engine/voices/VoiceList.h"

namespace quillon {
namespace {
namespace sample_player2 {

// Pin ids by position in ListInterface, with MIDI In as 0: moving a pin there means renumbering
// these.
constexpr std::int32_t kLeft = 1, kRight = 2, kBank = 3, kPatch = 4;
constexpr float kVoltsPerTimecent = 10.0f * 8.333333e-5f;  // a 12000-timecent span is 10 V

}  // namespace sample_player2
}  // namespace

QUILLON_REGISTER_MODULE(ug_sample_player2, u"Soundfont Player", 486, 144,
                        ModuleFlag::voiceAllocator | ModuleFlag::ownDspContainer |
                            ModuleFlag::onPanel | ModuleFlag::onStructure);

ug_sample_player2::ug_sample_player2() {
  AddFlags(DspFlag::clonedPerVoice);
  SetProcessFunction(&ug_sample_player2::ProcessIdle);
}

// The hold goes back before the base lets go of the link, which may be the hold's last owner.
ug_sample_player2::~ug_sample_player2() { LetGo(); }

void ug_sample_player2::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In").Default(u"0");
  pins.AudioOut(u"Left Out", &left_);
  pins.AudioOut(u"Right Out", &right_);
  pins.EnumIn(u"Bank", &bank_).Default(u"0").List(u"1,2,3").Notes(SoundFontChoiceNotes(u"bank"));
  pins.EnumIn(u"Patch", &patch_).Default(u"0").List(u"1,2,3").Notes(SoundFontChoiceNotes(u"patch"));
  pins.IntIn(u"Polyphony", &polyphony_)
      .Default(u"6")
      .Flags(PinFlag::isPrivate | PinFlag::noAutomation);
  pins.IntIn(u"Polyphony Reserve", &reserve_)
      .Default(u"3")
      .Flags(PinFlag::isPrivate | PinFlag::noAutomation);
  pins.TextOut(u"File Name").List(u"sf2").Flags(kSoundFontFileParameter);
}

std::int32_t ug_sample_player2::Open() {
  ug_notesource::Open();
  bend_ = Channels() ? Channels()[0].bend : 0.0f;
  stage_ = kIdle;
  gain_ = 0.0f;
  SetInterpolationTable(GetSineCTable(sincTable_));
  link_ = Link<SoundFontLink>();
  HoldCurrentBank(link_);
  SetProcessFunction(&ug_sample_player2::ProcessIdle);
  ResetStaticCountdown();
  TransmitOutputs(Clock(), kStateOneOff);
  return 0;
}

void ug_sample_player2::TransmitOutputs(std::int64_t time, std::int32_t state) {
  Plug(sample_player2::kLeft)->TransmitState(time, state);
  Plug(sample_player2::kRight)->TransmitState(time, state);
}

void ug_sample_player2::SetRomFlag(bool rom) {
  // Stores and refreshes on a change only, so repeated notes do not each send the GUI a refresh.
  if (!link_ || (link_->romFlag.load() != 0) == rom) return;
  link_->romFlag.store(rom ? 1 : 0);
  SendRefreshToGui();
}

void ug_sample_player2::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  if (plug->id != sample_player2::kBank && plug->id != sample_player2::kPatch)
    return ug_notesource::OnPlugStateChange(time, plug, state);
  SoundFontBank* bank = Bank();
  // The bank is shared, so one clone makes the change for all; without a bank it is dropped.
  if (!IsFirstClone() || !bank || !link_) return;
  const std::int32_t channel = link_->selectedChannel.load();
  SetRomFlag(false);
  if (plug->id == sample_player2::kBank)
    bank->SetChannelBank(channel, bank_);
  else
    bank->SetChannelProgram(channel, static_cast<std::uint16_t>(patch_));
  link_->ReportSelections(*bank);
  SendRefreshToGui();
}

// Uses Bank() and link_ unchecked: the caller has tested both.
void ug_sample_player2::ApplyChannel(std::int32_t channel) {
  SoundFontBank* bank = Bank();
  const SoundFontBank::ChannelSelection wanted = link_->TableEntry(channel);
  bank->SetChannelBank(channel, wanted.bank);
  bank->SetChannelProgram(channel, wanted.program);
  bank->SetChannelOn(channel, wanted.on != 0);
}

void ug_sample_player2::OnGuiNotify(std::int32_t code, std::int32_t value) {
  if (code == soundfont_notice::kSelection) {
    if (!Bank() || !link_ || !IsFirstClone()) return;
    for (std::int32_t ch = 0; ch < SoundFontBank::kChannels; ++ch) ApplyChannel(ch);
    link_->ReportSelections(*Bank());
    SendRefreshToGui();
  } else if (code == soundfont_notice::kFile) {
    // Each clone runs this, having its own hold. The voice leaves ProcessVoice and drops its zone
    // before HoldCurrentBank releases the old bank, whose samples it was reading.
    SetProcessFunction(&ug_sample_player2::ProcessFinishing);
    if (VoiceList* voices = Voices()) voices->ClearVoiceKeyOfModule(this);
    stage_ = kIdle;
    nextEvent_ = kNever;
    ClearZone();
    HoldCurrentBank(link_);
  } else {
    ug_notesource::OnGuiNotify(code, value);
  }
}

void ug_sample_player2::HandleEvent(TimedEvent* event) {
  if (event->type == kEventPendingNoteOrState) {
    if (VoiceList* voices = Voices()) voices->StartPendingNote(event->time);
    return;
  }
  ug_notesource::HandleEvent(event);
}

void ug_sample_player2::OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) {
  const SoundFontBank* bank = Bank();
  // The low four bits of a status byte are the channel, from 0: 0x93 is checked against channel
  // 3's flag.
  if (!bank || message.empty() || !bank->ChannelOn(message[0] & 0x0F)) return;
  ug_notesource::OnMidiData(time, message);
}

// Undoes the scaling of OnNoteOn: 6.667 V is 0 timecents, so 1 s or 44100 samples at 44.1 kHz;
// -3.333 V is -12000 timecents, 2^-10 s or about 43 samples. The floor of 1 keeps StartSegment's
// division finite and nextEvent_ later than the clock.
double ug_sample_player2::SegmentSamples(float volts, float sampleRate) {
  const double timecents = static_cast<double>(volts * 12000.0f * 0.1f - 8000.0f) * 0.00083333335;
  const double samples = std::exp2(timecents) * sampleRate;
  return std::clamp(samples, 1.0, kLongestSegment);
}

// Sums the pitch in semitones, then makes it a fixed-point step. Key 72 on root 60 with scale
// tuning 100 and no other tuning is 12 semitones, a factor of 2; a 22050 Hz sample at a 44100 Hz
// output halves that, so the step is 2^24: one sample per output sample.
std::uint32_t ug_sample_player2::ComputeStep() const {
  const SoundFontBank::Zone& zone = ZoneData();
  const SoundFontBank::SampleHeader& sample = PrimaryHeader();
  using G = SoundFontBank::Generator;
  const std::int32_t rootKey = SoundFontBank::GetGenerator(zone, G::kOverridingRootKey);
  const std::int32_t root = rootKey >= 0 ? rootKey : sample.originalPitch;
  const float bendRange = Channels() ? Channels()[0].bendRange : 2.0f;
  const long double semitones =
      SoundFontBank::GetGenerator(zone, G::kScaleTuning) * 0.01L * (key_ - root) +
      (SoundFontBank::GetGenerator(zone, G::kFineTune) + sample.pitchCorrection) * 0.01L +
      SoundFontBank::GetGenerator(zone, G::kCoarseTune) + bendRange * bend_;
  const long double step = std::exp2(semitones * 0.083333336L) * sample.sampleRate / SampleRate() *
                           static_cast<long double>(kPhaseOne);
  // The negated test also sends a NaN to kMaxStep, which a plain comparison would let through to
  // the conversion.
  if (!(step < kMaxStep)) return kMaxStep;
  return static_cast<std::uint32_t>(step);
}

void ug_sample_player2::OnNoteOn(std::int16_t key, std::int16_t velocity, std::int32_t tuning) {
  ug_notesource::OnNoteOn(key, velocity, tuning);
  key_ = key;
  Wake();
  // OnPitchBend stores nothing while no zone is set, so the channel's present bend is taken
  // afresh.
  bend_ = Channels() ? Channels()[0].bend : 0.0f;
  const Resolved resolved = ResolveZoneSample(0, key, velocity);
  if (resolved != Resolved::playable) {
    if (resolved == Resolved::rom) SetRomFlag(true);
    // A ROM result leaves the zone set; clearing it keeps OnPitchBend from working on a voice that
    // plays nothing.
    ClearZone();
    SetProcessFunction(&ug_sample_player2::ProcessIdle);
    ResetStaticCountdown();
    stage_ = kIdle;
    return;
  }
  SetRomFlag(false);
  if (IsStereo())
    SetProcessFunction(&ug_sample_player2::ProcessVoice<true>);
  else
    SetProcessFunction(&ug_sample_player2::ProcessVoice<false>);
  using G = SoundFontBank::Generator;
  auto volts = [this](std::int32_t op) {
    return static_cast<float>(SoundFontBank::GetGenerator(ZoneData(), op) + 8000) *
           sample_player2::kVoltsPerTimecent;
  };
  attack_ = volts(G::kAttackVolEnv);
  decay_ = volts(G::kDecayVolEnv);
  release_ = volts(G::kReleaseVolEnv);
  // Linear in the attenuation: 1000 cB and more (the bank keeps it within 0..1440) are silence.
  sustain_ = std::max(
      0.0f, 10.0f - static_cast<float>(SoundFontBank::GetGenerator(ZoneData(), G::kSustainVolEnv) *
                                       0.01));
  TransmitOutputs(Clock(), kStateStreaming);
  // AdvanceEnvelope enters the attack from kIdle, so a voice taken over in mid-note starts again
  // at gain 0. ComputeStep needs the zone, key_ and bend_ set above.
  stage_ = kIdle;
  StartNote(ComputeStep());
  AdvanceEnvelope();
}

void ug_sample_player2::OnNoteOff(std::int16_t key, std::int16_t velocity) {
  Wake();
  // A second note-off must not restart a release under way.
  if (stage_ >= kRelease) return;
  // From kSustain, AdvanceEnvelope enters the release, so a note-off in the attack or decay skips
  // the stages between and ramps down from the gain reached so far.
  stage_ = kSustain;
  AdvanceEnvelope();
}

void ug_sample_player2::OnPitchBend(float bend) {
  if (!HasZone()) return;
  bend_ = bend;
  // The position and phase stay, so the sounding note bends without a jump.
  SetStep(ComputeStep());
}

// Sets a straight ramp from the present gain, starting at Clock(). From 0 to 1 in 100 samples,
// increment_ is 0.01 and nextEvent_ lies 100 samples ahead.
void ug_sample_player2::StartSegment(float target, float time) {
  const double duration = SegmentSamples(time, SampleRate());
  increment_ = static_cast<float>((target - gain_) / duration);
  nextEvent_ = Clock() + static_cast<std::int64_t>(duration);
}

void ug_sample_player2::AdvanceEnvelope() {
  // Sustain and idle have no timed end and keep this; the ramps replace it in StartSegment.
  nextEvent_ = kNever;
  switch (stage_) {
    case kIdle:
      gain_ = 0.0f;
      stage_ = kAttack;
      StartSegment(1.0f, attack_);
      break;
    case kAttack:
      stage_ = kDecay;
      // A sustain generator of 200 makes sustain_ 8, so the decay heads for a gain of 0.8.
      StartSegment(sustain_ * 0.1f, decay_);
      break;
    case kDecay:
      stage_ = kSustain;
      increment_ = 0.0f;
      // nextEvent_ counts whole samples, so the ramp may stop just short of its target; the level
      // is set exactly here.
      gain_ = sustain_ * 0.1f;
      if (sustain_ <= 0.0f) FinishVoice();
      break;
    case kSustain:
      stage_ = kRelease;
      StartSegment(0.0f, release_);
      break;
    case kRelease:
      stage_ = kIdle;
      increment_ = 0.0f;
      gain_ = 0.0f;
      FinishVoice();
      break;
  }
}

// Clearing the zone is also the sign by which ProcessVoice knows, after AdvanceEnvelope, to
// silence the rest of its block.
void ug_sample_player2::FinishVoice() {
  SetProcessFunction(&ug_sample_player2::ProcessFinishing);
  if (VoiceList* voices = Voices()) voices->ClearVoiceKeyOfModule(this);
  ClearZone();
}

template <bool Stereo>
void ug_sample_player2::ProcessVoice(std::int32_t offset, std::int32_t count) {
  const std::int64_t start = Clock();
  const std::int32_t end = offset + count;
  // Holds for the whole call: the sustain has no timed end, so the release begins in OnNoteOff and
  // not inside this loop.
  const bool gate = stage_ < kRelease;
  for (std::int32_t i = offset; i < end;) {
    const std::int64_t toEvent = nextEvent_ - Clock();
    // Compared in 64 bits before narrowing, as kNever does not fit in 32.
    const std::int32_t part = toEvent < end - i ? static_cast<std::int32_t>(toEvent) : end - i;
    for (std::int32_t k = i; k < i + part; ++k) {
      if (!Advance(gate)) {
        // The sample ended: the voice is free, the rest of the block silent.
        SetClock(Clock() + (k - i));
        gain_ = 0.0f;
        stage_ = kIdle;
        nextEvent_ = kNever;
        FinishVoice();
        std::fill(left_ + k, left_ + end, 0.0f);
        std::fill(right_ + k, right_ + end, 0.0f);
        SetClock(start);
        return;
      }
      gain_ += increment_;
      if constexpr (Stereo) {
        // ResolveZoneSample makes the right half of a pair the primary, hence the left from the
        // secondary.
        left_[k] = ReadSecondary() * gain_;
        right_[k] = ReadPrimary() * gain_;
      } else {
        left_[k] = right_[k] = ReadPrimary() * gain_;
      }
    }
    i += part;
    // The clock follows the parts so that StartSegment times the next stage from this sample and
    // not from the block's start; it is put back before returning.
    SetClock(Clock() + part);
    if (Clock() >= nextEvent_) {
      AdvanceEnvelope();
      if (!HasZone()) {  // the envelope finished the voice
        std::fill(left_ + i, left_ + end, 0.0f);
        std::fill(right_ + i, right_ + end, 0.0f);
        break;
      }
    }
  }
  SetClock(start);
}

// Runs for one call after a voice ends: the outputs are declared static once this block's zeros
// are written.
void ug_sample_player2::ProcessFinishing(std::int32_t offset, std::int32_t count) {
  std::fill_n(left_ + offset, count, 0.0f);
  std::fill_n(right_ + offset, count, 0.0f);
  TransmitOutputs(Clock(), kStateStatic);
  SetProcessFunction(&ug_sample_player2::ProcessIdle);
  ResetStaticCountdown();
}

void ug_sample_player2::ProcessIdle(std::int32_t offset, std::int32_t count) {
  std::fill_n(left_ + offset, count, 0.0f);
  std::fill_n(right_ + offset, count, 0.0f);
  // Zeros are written until the countdown runs out; only then may the voice stop filling its
  // buffers.
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

// The template's body is in this .cpp, so uses in other source files link to these two instances.
template void ug_sample_player2::ProcessVoice<true>(std::int32_t, std::int32_t);
template void ug_sample_player2::ProcessVoice<false>(std::int32_t, std::int32_t);

}  // namespace quillon
