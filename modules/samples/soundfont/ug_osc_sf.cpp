/*
 * Plays SoundFont samples as an oscillator, using channel 0 of a bank reached through a link. A
 * rising gate resolves key and velocity to a zone and its sample, and the pitch input then sets
 * the speed of reading. Pin changes, GUI notices and the gate splitter meet in StartNoteAt and
 * EndNote, which set playing_ and call ChooseProcess to pick the matching sample loop. That loop
 * is kept in saved_, so that a streaming gate can run it piece by piece between edges. A falling
 * gate does not end the note itself: gateHigh_ is handed to Advance, which tells when the sample
 * is over.
 */
#include "modules/samples/soundfont/ug_osc_sf.h"

#include <algorithm>
#include <cmath>

#include "engine/module/ModuleDescription.h"

namespace quillon {
namespace {
namespace osc_sf {

// Pin numbers follow the order of the calls in ListInterface; moving a pin there means changing
// these.
constexpr std::int32_t kUnused = 0, kBank = 1, kPatch = 2, kGate = 3, kPitch = 4, kVelocity = 5,
                       kLeft = 6, kRight = 7;
// Pitch 0.5 is key 69, and 0.1, one volt, is an octave of 12 keys, so one key is 1/120.
constexpr float kOneOver120 = 0.008333334f;
constexpr PinFlags kInputMark = PinFlag::audioInputMark;

}  // namespace osc_sf
}  // namespace

QUILLON_REGISTER_MODULE(ug_osc_sf, u"Soundfont Oscillator", 514, 144,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);

ug_osc_sf::ug_osc_sf() { SetProcessFunction(&ug_osc_sf::ProcessSilence); }

// The hold goes back before the base lets go of the link, which may be the hold's last owner.
ug_osc_sf::~ug_osc_sf() { LetGo(); }

void ug_osc_sf::ListInterface(PinList& pins) {
  pins.TextIn(u"Unused", &fileName_)
      .List(u"sf2")
      .Flags(PinFlag::ignorePatchChange | PinFlag::filename | PinFlag::isPrivate)
      .Notes(u"A Soundfont-2 (*.sf2) file. (Use a 'Audio In' module for wave files, *.wav)");
  pins.EnumIn(u"Bank", &bank_).Default(u"0").List(u"1,2,3").Notes(SoundFontChoiceNotes(u"bank"));
  pins.EnumIn(u"Patch", &patch_).Default(u"0").List(u"1,2,3").Notes(SoundFontChoiceNotes(u"patch"));
  pins.AudioIn(u"Gate", &gate_)
      .Default(u"0")
      .Flags(osc_sf::kInputMark)
      .Notes(u"Triggers the sample when greater then 0 V ");
  pins.AudioIn(u"Pitch", &pitch_)
      .Default(u"5")
      .Range(u"100, 0, 10, 0")
      .Flags(osc_sf::kInputMark)
      .Notes(u"1 Volt per Octave, 5V = Middle A");
  pins.AudioIn(u"Velocity", &velocity_)
      .Default(u"8")
      .Range(u"100, 0, 10, 0")
      .Flags(osc_sf::kInputMark)
      .Notes(u"Chooses between velocity-split samples in soundfont file (if any)");
  pins.AudioOut(u"Left (mono)", &left_);
  pins.AudioOut(u"Right", &right_);
  pins.BoolIn(u"Ignore Program Change", &ignoreProgramChange_)
      .Default(u"1")
      .Flags(PinFlag::isPrivate | PinFlag::minimised);
  pins.TextOut(u"File Name").List(u"sf2").Flags(kSoundFontFileParameter);
}

std::int32_t ug_osc_sf::Open() {
  ug_base::Open();
  SetInterpolationTable(GetSineCTable(sincTable_));
  link_ = Link<SoundFontLink>();
  // Needs link_, so it follows the line that fetches it.
  HoldCurrentBank(link_);
  playing_ = false;
  ChooseProcess();
  TransmitOutputs(Clock(), kStateOneOff);
  return 0;
}

// Rounds to the nearest key: 0.5 gives 69 and 0.6 gives 81. The limits are tested before the cast,
// so huge values end at 0 or 127, and a value that is not a number gives 0.
std::int32_t ug_osc_sf::KeyOf(float pitch) {
  const float key = std::floor((pitch - 0.5f) * 120.0f + 69.5f);
  return key >= 127.0f ? 127 : key > 0.0f ? static_cast<std::int32_t>(key) : 0;
}

// Cuts the fraction off: 0.8 gives 101.6 and so 101. Limits work as in KeyOf.
std::int32_t ug_osc_sf::VelocityOf(float velocity) {
  const float v = std::trunc(velocity * 127.0f);
  return v >= 127.0f ? 127 : v > 0.0f ? static_cast<std::int32_t>(v) : 0;
}

void ug_osc_sf::TransmitOutputs(std::int64_t time, std::int32_t state) {
  Plug(osc_sf::kLeft)->TransmitState(time, state);
  Plug(osc_sf::kRight)->TransmitState(time, state);
}

void ug_osc_sf::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  SoundFontBank* bank = Bank();
  switch (plug->id) {
    case osc_sf::kGate:
      // The edges of a streaming gate are found sample by sample in ProcessGateSplit, so no note
      // starts here.
      if (state == kStateStreaming) return ChooseProcess();
      gateHigh_ = plug->GetValue() > 0.0f;
      // A change from one positive value to another starts the note again, as the previous gate
      // state is not compared.
      if (gateHigh_)
        StartNoteAt(time, Plug(osc_sf::kPitch)->GetValue(), Plug(osc_sf::kVelocity)->GetValue());
      ChooseProcess();
      break;
    case osc_sf::kPitch:
      ChooseProcess();
      break;
    case osc_sf::kBank:
    case osc_sf::kPatch:
      if (!bank) return;
      // The flag spoke of the old selection; StartNoteAt sets it again if the new one is in ROM
      // too.
      SetRomFlag(false);
      if (plug->id == osc_sf::kBank)
        bank->SetChannelBank(0, bank_);
      else
        bank->SetChannelProgram(0, static_cast<std::uint16_t>(patch_));
      SelectionChanged(time);
      break;
    default:
      break;
  }
}

// A sounding note is restarted so that it takes its zone from the new selection; a silent
// oscillator stays silent.
void ug_osc_sf::SelectionChanged(std::int64_t time) {
  if (SoundFontBank* bank = Bank(); bank && link_) link_->ReportSelections(*bank);
  SendRefreshToGui();
  RestartNote(time);
}

void ug_osc_sf::OnGuiNotify(std::int32_t code, std::int32_t value) {
  if (code == soundfont_notice::kSelection) {
    SoundFontBank* bank = Bank();
    if (!bank || !link_) return;
    const SoundFontBank::ChannelSelection wanted = link_->TableEntry(0);
    // The bank goes first, so that a changed program is looked up in the new bank.
    bank->SetChannelBank(0, wanted.bank);
    bank->SetChannelProgram(0, wanted.program);
    bank->SetChannelOn(0, wanted.on != 0);
    link_->ReportSelections(*bank);
    SendRefreshToGui();
  } else if (code == soundfont_notice::kFile) {
    // The note is stopped and its zone dropped before another bank is taken, since both belong to
    // the old one.
    TransmitOutputs(Clock(), kStateStatic);
    playing_ = false;
    ChooseProcess();
    ClearZone();
    HoldCurrentBank(link_);
  } else {
    ug_base::OnGuiNotify(code, value);
  }
}

void ug_osc_sf::SetRomFlag(bool rom) {
  // Stores and refreshes only on a real change, so repeated notes don't flood the GUI.
  if (!link_ || (link_->romFlag.load() != 0) == rom) return;
  link_->romFlag.store(rom ? 1 : 0);
  SendRefreshToGui();
}

// reference_ is the pitch at which the sample runs at its recorded speed. With a scale_ of 10, a
// pitch 0.1 higher is one octave and doubles the step.
std::uint32_t ug_osc_sf::StepFor(float pitch) const {
  const float octaves = (pitch - reference_) * scale_;
  const double step = static_cast<double>(std::exp2(octaves)) * rateRatio_ * kPhaseOne;
  // A step past 2^31 (or not a number) would wrap the phase: the fastest step instead.
  if (!(step < kMaxStep)) return kMaxStep;
  return static_cast<std::uint32_t>(step);
}

void ug_osc_sf::StartNoteAt(std::int64_t time, float pitch, float velocity) {
  const SoundFontBank* bank = Bank();
  if (!bank) return;
  const std::int32_t key = KeyOf(pitch);
  // Without a playable sample the note that was sounding stops too.
  switch (ResolveZoneSample(0, key, VelocityOf(velocity))) {
    case Resolved::none:
      playing_ = false;
      return ChooseProcess();
    case Resolved::rom:
      SetRomFlag(true);
      playing_ = false;
      return ChooseProcess();
    case Resolved::playable:
      break;
  }
  SetRomFlag(false);
  const SoundFontBank::Zone& zone = ZoneData();
  const SoundFontBank::SampleHeader& sample = PrimaryHeader();
  using G = SoundFontBank::Generator;
  const std::int32_t rootKey = SoundFontBank::GetGenerator(zone, G::kOverridingRootKey);
  // A root key of 0 or more in the zone overrides the sample's own; the default is -1.
  const std::int32_t root = rootKey >= 0 ? rootKey : sample.originalPitch;
  // Scale tuning is in cents per key: the default 100 gives 10 octaves per 1.0 of pitch, one per
  // volt.
  scale_ = static_cast<float>(SoundFontBank::GetGenerator(zone, G::kScaleTuning)) * 0.1f;
  // In semitones: cents times 0.01, plus whole semitones, plus the distance from the root key.
  const float tune =
      static_cast<float>(SoundFontBank::GetGenerator(zone, G::kFineTune) + sample.pitchCorrection) *
          0.01f +
      static_cast<float>(SoundFontBank::GetGenerator(zone, G::kCoarseTune)) +
      static_cast<float>(key - root);
  // Key 69 on a sample with root 60 and no other tuning has tune 9, so the reference is 0.5 -
  // 0.075 = 0.425. At pitch 0.5 StepFor then gives 2^0.75, nine semitones up.
  reference_ =
      static_cast<float>(key - 69) * osc_sf::kOneOver120 + 0.5f - tune * osc_sf::kOneOver120;
  // Evens out the two rates: a 22050 Hz sample in a 44100 Hz engine moves half a sample per output
  // sample.
  rateRatio_ = static_cast<double>(sample.sampleRate) / SampleRate();
  ug_soundfont_user::StartNote(StepFor(pitch));
  // Set before ChooseProcess, which would otherwise pick silence.
  playing_ = true;
  ChooseProcess();
  TransmitOutputs(time, kStateStreaming);
}

// Also called from within ProcessNote, whose caller's block is not finished by the switch to
// silence; ProcessNote fills the rest itself.
void ug_osc_sf::EndNote(std::int64_t time) {
  TransmitOutputs(time, kStateStatic);
  playing_ = false;
  ClearZone();
  ResetStaticCountdown();
  ChooseProcess();
}

void ug_osc_sf::RestartNote(std::int64_t time) {
  if (!playing_) return;
  EndNote(time);
  // Uses the pitch and velocity present now, not those the note began with.
  StartNoteAt(time, Plug(osc_sf::kPitch)->GetValue(), Plug(osc_sf::kVelocity)->GetValue());
}

// Has to run after a change to playing_, to the zone or to the streaming state of gate or pitch,
// since the choice rests on these.
void ug_osc_sf::ChooseProcess() {
  const bool pitchStreams = Plug(osc_sf::kPitch)->streamState == kStateStreaming;
  if (!playing_) {
    saved_ = static_cast<ProcessFunction>(&ug_osc_sf::ProcessSilence);
    ResetStaticCountdown();
  } else if (pitchStreams) {
    saved_ = IsStereo() ? static_cast<ProcessFunction>(&ug_osc_sf::ProcessNote<true, true>)
                        : static_cast<ProcessFunction>(&ug_osc_sf::ProcessNote<false, true>);
  } else {
    // A pitch that does not stream needs its step worked out only once, here.
    SetStep(StepFor(Plug(osc_sf::kPitch)->GetValue()));
    saved_ = IsStereo() ? static_cast<ProcessFunction>(&ug_osc_sf::ProcessNote<true, false>)
                        : static_cast<ProcessFunction>(&ug_osc_sf::ProcessNote<false, false>);
  }
  if (Plug(osc_sf::kGate)->streamState == kStateStreaming)
    SetProcessFunction(&ug_osc_sf::ProcessGateSplit);
  else
    SetProcessFunction(static_cast<void (ug_osc_sf::*)(std::int32_t, std::int32_t)>(saved_));
}

void ug_osc_sf::ProcessSilence(std::int32_t offset, std::int32_t count) {
  std::fill_n(left_ + offset, count, 0.0f);
  std::fill_n(right_ + offset, count, 0.0f);
  // A streaming gate keeps the module awake for the next rise.
  if (Plug(osc_sf::kGate)->streamState != kStateStreaming && CountDownStatic(count))
    SetProcessFunction(&ug_base::SleepProcess);
}

// Both choices are template parameters, so the loop tests neither for each sample.
template <bool Stereo, bool PitchStreams>
void ug_osc_sf::ProcessNote(std::int32_t offset, std::int32_t count) {
  for (std::int32_t i = offset; i < offset + count; ++i) {
    if constexpr (PitchStreams) SetStep(StepFor(pitch_[i]));
    if (!Advance(gateHigh_)) {
      // If the sample ends at index 20 of a 64-sample block, the end is reported at Clock() + 20
      // and the other 44 samples are zeroed.
      const std::int32_t left = offset + count - i;
      EndNote(Clock() + (i - offset));
      std::fill_n(left_ + i, left, 0.0f);
      std::fill_n(right_ + i, left, 0.0f);
      return;
    }
    if constexpr (Stereo) {
      left_[i] = ReadSecondary();
      right_[i] = ReadPrimary();
    } else {
      left_[i] = right_[i] = ReadPrimary();
    }
  }
}

// Cuts the block where the gate crosses zero. With the gate low before and high for samples 10 to
// 19 of 64, saved_ runs on 0 to 9, 10 to 19 and 20 to 63, and the note starts exactly at 10.
void ug_osc_sf::ProcessGateSplit(std::int32_t offset, std::int32_t count) {
  const std::int64_t start = Clock();
  for (std::int32_t i = 0; i < count;) {
    std::int32_t j = i;
    while (j < count && (gate_[offset + j] > 0.0f) == gateHigh_) ++j;
    if (j > i) {
      // ProcessNote times the end of a note from Clock(), so the clock must stand at the start of
      // this piece.
      SetClock(start + i);
      (this->*saved_)(offset + i, j - i);
    }
    if (j < count) {
      // Flipping the state makes the next pass cover at least one sample, so the loop moves on.
      // StartNoteAt may also put another loop into saved_ for that pass.
      gateHigh_ = gate_[offset + j] > 0.0f;
      if (gateHigh_) StartNoteAt(start + j, pitch_[offset + j], velocity_[offset + j]);
    }
    i = j;
  }
  // The caller gets the clock back as it was at the start of the block.
  SetClock(start);
}

}  // namespace quillon
