/*
 * Generates audio by stepping a 32-bit phase through a wavetable, or from a noise generator. Pin
 * changes update the phase, increment and table, then ChooseProcess stacks the process functions:
 * ProcessSync outermost, ProcessTableCrossfade inside it, and a Render variant at the core. The
 * layers share phase_, pm_, current_ and the fade counters, so a layer that renders a stretch
 * twice must put them back in between. One full turn is 2^32, so unsigned wraparound is the phase
 * wrap, and phase_ already has the modulation offset pm_ subtracted.
 */
#include "modules/signal/ug_oscillator2.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace quillon {
namespace {

// What a family that was not opened plays.
constexpr float kZeroWave[kWaveSamples] = {};

// The value an input keeps for the graph's life when only the structure's default setter feeds
// it; none when a wire, a parameter or anything else may change it.
template <typename T>
std::optional<T> FixedValue(const UPlug& plug) {
  if (plug.connections.empty() || plug.HasRealConnection()) return std::nullopt;
  const UPlug* source = plug.connections.front()->from;
  // The cast is not checked against T, so the caller must name the type that matches the plug's
  // datatype.
  if (!source->valueHolder || source->datatype != plug.datatype) return std::nullopt;
  return *static_cast<const T*>(source->valueHolder);
}

// Seeds step through the 32-bit states so that no two oscillators of a process share a sequence.
std::atomic<std::uint32_t> gNextNoiseSeed{0};

float ClampWidth(float w) {
  if (!(w > -0.99f)) return -0.99f;  // NaN too
  return std::min(w, 0.99f);
}

std::uint32_t StaticPulseOffset(float width) {
  return static_cast<std::uint32_t>(
      static_cast<std::int64_t>((1.0f - ClampWidth(width)) * 2147483648.0f));
}

using Reader = ug_base::ProcessFunction;
// Turns the two run-time flags into template arguments, so the sample loop carries no tests for
// streaming pitch or modulation.
template <int G>
constexpr Reader ReaderOf(bool pitch, bool pm) {
  if (pitch) {
    return pm ? static_cast<Reader>(&ug_oscillator2::Render<G, true, true>)
              : static_cast<Reader>(&ug_oscillator2::Render<G, true, false>);
  }
  return pm ? static_cast<Reader>(&ug_oscillator2::Render<G, false, true>)
            : static_cast<Reader>(&ug_oscillator2::Render<G, false, false>);
}
// Group 0 reads the table as it is, 1 negates it, 2 makes a pulse of fixed width and 3 a pulse
// whose width is read per sample.
Reader ChooseReader(int group, bool pitch, bool pm) {
  switch (group) {
    case 1:
      return ReaderOf<1>(pitch, pm);
    case 2:
      return ReaderOf<2>(pitch, pm);
    case 3:
      return ReaderOf<3>(pitch, pm);
    default:
      return ReaderOf<0>(pitch, pm);
  }
}

}  // namespace

QUILLON_REGISTER_MODULE(ug_oscillator2, u"Oscillator", 32819, 32820, ModuleFlag::onStructure);

// The tables point at kZeroWave so that there is valid memory to read before a family is chosen.
// The seed step is odd, so the counter visits every 32-bit value before one repeats; relaxed order
// suffices because nothing but the counter itself is shared.
ug_oscillator2::ug_oscillator2()
    : current_(kZeroWave),
      target_(kZeroWave),
      noise_(gNextNoiseSeed.fetch_add(0x9E3779B9u, std::memory_order_relaxed)) {}

void ug_oscillator2::ListInterface(PinList& pins) {
  pins.AudioIn(u"Pitch", &pitch_)
      .Default(u"5")
      .List(u"100, 0, 10, 0")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"1 Volt per Octave, 5V = Middle A");
  pins.AudioIn(u"Pulse Width", &pulseWidth_)
      .Default(u"5")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Width of rectangular pulse. -10 to 10 Volts = 0 to 100%");
  pins.EnumIn(u"Waveform", &waveform_)
      .Default(u"1")
      .List(u"Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Selects different wave shapes");
  pins.AudioOut(u"Audio Out", &out_).Default(u"0");
  pins.AudioIn(u"Sync", &sync_)
      .Default(u"0")
      .List(u"100, 0, 5, -5")
      .Flags(PinFlag::audioInputMark)
      .Notes(
          u"Syncs this Oscillator to an external signal, usually another oscillator to produce a "
          u"gnarly sound.");
  pins.AudioIn(u"Phase Mod", &phaseMod_)
      .Default(u"0")
      .List(u"100, 0, 10, 0")
      .Flags(PinFlag::audioInputMark)
      .Notes(
          u"Varies the phase (-5 to +5 Volts), used for yamaha style frequency modulation.  "
          u"Don't work on Pulse waveform.");
  pins.EnumIn(u"Freq Scale", &freqScale_)
      .Default(u"0")
      .List(u"1 Volt/Octave, 1 Volt/kHz ")
      .Flags(PinFlag::minimised)
      .Notes(u"Switches between 1 Volt per Octave or 1 Volt per kHz response.");
  pins.AudioIn(u"PM Depth", &pmDepth_)
      .Default(u"5")
      .List(u"100, 0, 10, 0")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Varies the phase modulation depth (0 to 10 Volts)");
  pins.BoolIn(u"Smooth Peaks (Gibbs Effect)", &smooth_)
      .Default(u"1")
      .Flags(PinFlag::minimised)
      .Notes(
          u"Improves the Wave Appearance by rolling off upper harmonics, reduces wave "
          u"'brightness' though.");
  pins.BoolIn(u"Sync X-Fade (Anti Alias)", &syncXfade_)
      .Default(u"1")
      .Flags(PinFlag::minimised)
      .Notes(
          u"Reduces Alias noise when Syncing at Audio rates. Can be disabled to provide precise "
          u"note-on phase sync (usefull for phase modulation patches)");
}

std::int32_t ug_oscillator2::Open() {
  pitchTable_ = OpenOscPitchTable(*this, pitchLookup_);
  OpenWaveFamilies();
  silence_ = OpenOscSilence(*this, silenceTable_);
  ug_base::Open();
  AddTimedCall<&ug_oscillator2::InitialPhase>(Clock());
  return 0;
}

// Opens just the families this oscillator can reach. Sine, saw and triangle stand for all
// waveforms, because ramp and pulse read the saw tables and noise needs none.
void ug_oscillator2::OpenWaveFamilies() {
  const std::optional<std::int16_t> fixedWaveform = FixedValue<std::int16_t>(*Plug(kWaveformPin));
  const std::optional<bool> fixedSmooth = FixedValue<bool>(*Plug(kSmooth));
  std::vector<std::int16_t> waveforms = {kSine, kSaw, kTriangle};
  if (fixedWaveform) waveforms = {*fixedWaveform};
  std::vector<bool> smoothings = {false, true};
  if (fixedSmooth) smoothings = {*fixedSmooth};
  for (const std::int16_t waveform : waveforms) {
    for (const bool smooth : smoothings) {
      // Sine and triangle give the same family for both smoothing values; the Count() test keeps
      // it from being opened twice.
      const std::optional<FamilyChoice> choice = ChooseFamily(waveform, smooth);
      if (choice && (this->*choice->family).Count() == 0)
        (this->*choice->family).Open(*this, choice->kind, choice->smooth);
    }
  }
}

// Starts the wave at phase 0 less the modulation offset, the form that phase_ keeps from then on.
// Taking the sync level here means an input that is already high does not count as a rising edge.
void ug_oscillator2::InitialPhase() {
  Plug(kOut)->TransmitState(Clock(), kStateStreaming);
  pm_ = PmOffset(Plug(kPhaseMod)->GetValue(), Plug(kPmDepth)->GetValue());
  phase_ = 0u - pm_;
  syncHigh_ = Plug(kSync)->GetValue() > 0.0f;
}

std::uint32_t ug_oscillator2::Increment(float pitch) const {
  return PitchToIncrement(pitchTable_, pitch, freqScale_, SampleRate());
}

// Converts the modulation product to a phase offset, where 1.0 is a full turn: 0.25 gives 2^30,
// and -0.25 wraps to three quarters of a turn. Whole turns are removed first, which also keeps the
// integer conversion in range; a non-finite product gives 0.
std::uint32_t ug_oscillator2::PmOffset(float pm, float depth) const {
  const float u = pm * depth;
  if (!std::isfinite(u)) return 0;
  const float f = u - std::trunc(u);
  return static_cast<std::uint32_t>(2 * static_cast<std::int64_t>(f * 2147483648.0f));
}

void ug_oscillator2::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  const std::int32_t pin = plug->index;
  const bool still = state != kStateStreaming;
  if (pin == kPhaseMod && still) {
    const std::uint32_t pm = PmOffset(Plug(kPhaseMod)->GetValue(), Plug(kPmDepth)->GetValue());
    // Takes the old offset out of the phase and puts the new one in, so the underlying carrier
    // phase is unchanged.
    phase_ += pm_ - pm;
    pm_ = pm;
  }
  if (pin == kSync && still) {
    const bool high = Plug(kSync)->GetValue() > 0.0f;
    if (high != syncHigh_) {
      syncHigh_ = high;
      if (high) ResetPhaseOnSync(0);
    }
  }
  // Noise has no increment or table, so this is limited to the waveforms that read one.
  if ((pin == kPitch || pin == kFreqScale) && still && waveform_ >= kSine && waveform_ <= kPulse) {
    increment_ = Increment(Plug(kPitch)->GetValue());
    SelectTable(increment_, BlockOffset());
  }
  if (pin == kWaveformPin || pin == kSmooth) SelectWaveTables(BlockOffset());
  // Comes last because the choice depends on the pulse width, the stream states and the fades that
  // the steps above may have started.
  ChooseProcess(BlockOffset());
}

// syncJump_ is the distance from the new phase back to the old one. It must be taken before phase_
// is overwritten, since the crossfade uses it to continue the old waveform.
void ug_oscillator2::ResetPhaseOnSync(std::uint32_t phase) {
  const std::uint32_t pm = PmOffset(Plug(kPhaseMod)->GetValue(), Plug(kPmDepth)->GetValue());
  const std::uint32_t fresh = phase - pm;
  syncJump_ = phase_ - fresh;
  phase_ = fresh;
  pm_ = pm;
  if (syncXfade_) syncFade_ = kSyncFade;
}

// Ramp is a negated saw and pulse the difference of two shifted saws, so all three share the saw
// families. Values outside the known waveforms fall to sine.
std::optional<ug_oscillator2::FamilyChoice> ug_oscillator2::ChooseFamily(std::int16_t waveform,
                                                                         bool smooth) {
  switch (waveform) {
    case kWhiteNoise:
    case kPinkNoise:
      return std::nullopt;
    case kSaw:
    case kRamp:
    case kPulse:
      return smooth ? FamilyChoice{&ug_oscillator2::sawSmooth_, kWaveSaw, true}
                    : FamilyChoice{&ug_oscillator2::sawPlain_, kWaveSaw, false};
    case kTriangle:
      return FamilyChoice{&ug_oscillator2::triangle_, kWaveTriangle, false};
    default:
      return FamilyChoice{&ug_oscillator2::sine_, kWaveSine, true};
  }
}

const WaveFamily* ug_oscillator2::Family() const {
  const std::optional<FamilyChoice> choice = ChooseFamily(waveform_, smooth_);
  return choice ? &(this->*choice->family) : nullptr;
}

// Restarts the table choice after a change of waveform or smoothing. It begins on the family's
// first table, or on zeros if the family was never opened, and SelectTable then fades to the one
// that suits the pitch.
void ug_oscillator2::SelectWaveTables(std::int32_t position) {
  const WaveFamily* family = Family();
  const WaveFamily& shown = family ? *family : sine_;
  current_ = target_ = shown.Count() == 0 ? kZeroWave : WaveSamples(shown.Table(0));
  tableFade_ = 0;  // a fade between two copies of one table would only delay the choice below
  // With low_ above high_ the range is empty, so SelectTable cannot return early on it.
  low_ = 1;        // no increment lies within these
  high_ = 0;
  increment_ = family ? Increment(Plug(kPitch)->GetValue()) : 0;
  SelectTable(increment_, position);
}

// Begins a fade to another table when the increment leaves the present table's range. A request
// during a running fade is ignored; ProcessTableCrossfade checks the pitch again when the fade
// ends.
void ug_oscillator2::SelectTable(std::uint32_t increment, std::int32_t position) {
  if (tableFade_ > 0 || (increment >= low_ && increment <= high_)) return;
  const WaveFamily* family = Family();
  if (!family) return;
  const std::int32_t index = ChooseWaveIndex(*family, increment);
  const float* table = index < 0 ? silence_ : family->Table(index);
  target_ = WaveSamples(table);
  tableFade_ = kTableFade;
  // Installs the crossfade for the next call. A Render that is already running finishes on
  // current_, which does not change here.
  ChooseProcess(position);
  low_ = LowBound(table);
  high_ = HighBound(table);
}

// Noise is settled first and so ignores sync and fades. For the rest, base_ is always the bare
// reader, which lets the crossfade call it without calling itself.
void ug_oscillator2::ChooseProcess(std::int32_t position) {
  if (waveform_ == kWhiteNoise) return SetProcessFunction(&ug_oscillator2::ProcessWhite);
  if (waveform_ == kPinkNoise) return SetProcessFunction(&ug_oscillator2::ProcessPink);
  int group = 0;
  if (waveform_ == kRamp) group = 1;
  if (waveform_ == kPulse) {
    group = Plug(kPulseWidth)->streamState == kStateStreaming ? 3 : 2;
    if (group == 2) pulseOffset_ = StaticPulseOffset(pulseWidth_[position]);
  }
  base_ = inner_ = ChooseReader(group, Plug(kPitch)->streamState == kStateStreaming,
                                Plug(kPhaseMod)->streamState == kStateStreaming);
  SetProcessFunction(base_);
  // The sync layer stays while a sync fade is unfinished, even after the sync input has stopped
  // streaming.
  if (Plug(kSync)->streamState != kStateStreaming && syncFade_ == 0) {
    if (tableFade_ > 0) SetProcessFunction(&ug_oscillator2::ProcessTableCrossfade);
    return;
  }
  SetProcessFunction(&ug_oscillator2::ProcessSync);
  if (tableFade_ > 0) inner_ = static_cast<ProcessFunction>(&ug_oscillator2::ProcessTableCrossfade);
}

template <int Group, bool PitchStreams, bool PmStreams>
void ug_oscillator2::Render(std::int32_t offset, std::int32_t count) {
  // The table is chosen once per call from the first sample's pitch, while the increment below
  // follows each sample.
  if constexpr (PitchStreams) SelectTable(Increment(pitch_[offset]), offset);
  const float* t = current_;
  std::uint32_t phase = phase_;
  std::uint32_t pm = pm_;
  const std::uint32_t inc = increment_;
  const std::uint32_t pulse = pulseOffset_;
  for (std::int32_t k = offset; k < offset + count; ++k) {
    if constexpr (Group == 0) out_[k] = ReadWave(t, phase);
    if constexpr (Group == 1) out_[k] = -ReadWave(t, phase);
    // Subtracting two equal saws cancels their slopes and leaves two levels; the offset between
    // them sets the pulse width.
    if constexpr (Group == 2) out_[k] = ReadWave(t, phase - pulse) - ReadWave(t, phase);
    if constexpr (Group == 3) {
      const float w = ClampWidth(pulseWidth_[k]);
      // Scaling by 2^30 and doubling afterwards keeps the conversion within a signed 32-bit
      // integer: the largest value is 1.99 * 2^30, just below 2^31.
      const auto d =
          2u * static_cast<std::uint32_t>(static_cast<std::int32_t>((1.0f - w) * 1073741824.0f));
      out_[k] = ReadWave(t, phase - d) - ReadWave(t, phase);
    }
    std::uint32_t step = inc;
    if constexpr (PitchStreams) step = Increment(pitch_[k]);
    if constexpr (PmStreams) {
      const std::uint32_t next = PmOffset(phaseMod_[k], pmDepth_[k]);
      // Adds the change of the modulation offset to the step. Because old offsets cancel, phase_
      // carries only the latest one and modulation does not accumulate as drift.
      step += pm - next;
      pm = next;
    }
    phase += step;
  }
  phase_ = phase;
  pm_ = pm;
}

// A linear congruential step supplies 23 random bits, which become the mantissa of a float from 1
// up to 2. Subtracting 1.5 gives -0.5 up to, but not including, 0.5.
float ug_oscillator2::NextWhite() {
  noise_ = noise_ * 1664525u + 1013904223u;
  const std::uint32_t bits = (noise_ & 0x7FFFFFu) | 0x3F800000u;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f - 1.5f;
}

void ug_oscillator2::ProcessWhite(std::int32_t offset, std::int32_t count) {
  for (std::int32_t k = offset; k < offset + count; ++k) out_[k] = NextWhite();
}

void ug_oscillator2::ProcessPink(std::int32_t offset, std::int32_t count) {
  static constexpr float kPole[6] = {0.997f, 0.985f, 0.95f, 0.85f, 0.62f, 0.25f};
  static constexpr float kGain[6] = {0.029591f, 0.032534f, 0.048056f,
                                     0.090579f, 0.10899f,  0.255784f};
  for (std::int32_t k = offset; k < offset + count; ++k) {
    const float w = NextWhite();
    float sum = 0.0f;
    // Sums six one-pole low-passes fed by the same white sample, each a decaying state plus new
    // input. The slow poles lift the low end: at 0 Hz the first has a gain of 0.029591 / 0.003,
    // about 9.9, and the second about 2.2.
    for (int f = 0; f < 6; ++f) sum += pink_[f] = kPole[f] * pink_[f] + kGain[f] * w;
    out_[k] = sum;
  }
}

// Renders the stretch twice from the same phase, first with the old table and then with the new,
// and blends the two. tableFade_ stays above 0 during both passes, so a Render inside cannot start
// another table change.
void ug_oscillator2::ProcessTableCrossfade(std::int32_t offset, std::int32_t count) {
  const std::int32_t n = std::min(count, tableFade_);
  const std::uint32_t phase = phase_;
  const std::uint32_t pm = pm_;
  (this->*base_)(offset, n);
  std::copy(out_ + offset, out_ + offset + n, fade_);
  phase_ = phase;
  pm_ = pm;
  const float* old = current_;
  current_ = target_;
  (this->*base_)(offset, n);
  // w is the old table's weight. With 20 samples left it starts at 1 and the first output sample
  // uses about 0.952 of the old table.
  float w = static_cast<float>(tableFade_) * 0.05f;
  for (std::int32_t i = 0; i < n; ++i) {
    w -= 0.04761905f;
    out_[offset + i] = (1.0f - w) * out_[offset + i] + w * fade_[i];
  }
  tableFade_ -= n;
  if (tableFade_ != 0) {
    // The fade goes on in the next call, which must again render the old table first.
    current_ = old;
    return;
  }
  if (count > n) (this->*base_)(offset + n, count - n);
  const std::int32_t last = offset + count - 1;
  // Catches up with pitch changes that were ignored during the fade. ChooseProcess is still needed
  // afterwards, because SelectTable returns without it when the table already fits.
  increment_ = Increment(pitch_[last]);
  SelectTable(increment_, last);
  ChooseProcess(last);
}

// Blends the waveform as it would have continued without the sync reset into the restarted one.
// Both passes may themselves run inside a table fade, so the table and its fade count are restored
// along with the phase.
void ug_oscillator2::RenderSyncCrossfade(std::int32_t offset, std::int32_t count) {
  const std::int32_t n = std::min(count, syncFade_);
  const std::uint32_t phase = phase_;
  const std::uint32_t pm = pm_;
  const float* table = current_;
  const std::int32_t tableFade = tableFade_;
  phase_ = phase + syncJump_;  // where the old waveform would be
  RunInner(offset, n);
  std::copy(out_ + offset, out_ + offset + n, fade_);
  phase_ = phase;
  pm_ = pm;
  current_ = table;
  tableFade_ = tableFade;
  RunInner(offset, n);
  // w is the old waveform's weight: with 4 samples left it runs 0.8, 0.6, 0.4, 0.2.
  float w = static_cast<float>(syncFade_) * 0.25f;
  for (std::int32_t i = 0; i < n; ++i) {
    w -= 0.2f;
    out_[offset + i] = (1.0f - w) * out_[offset + i] + w * fade_[i];
  }
  syncFade_ -= n;
  if (count > n) RunInner(offset + n, count - n);
}

// Splits the run wherever the sync input crosses zero and renders the stretches between. A fade
// longer than its stretch carries over into the next one through syncFade_.
void ug_oscillator2::ProcessSync(std::int32_t offset, std::int32_t count) {
  const std::int32_t end = offset + count;
  for (std::int32_t i = offset; i < end;) {
    std::int32_t j = i;
    while (j < end && (sync_[j] > 0.0f) == syncHigh_) ++j;
    if (j > i) {
      if (syncFade_ > 0)
        RenderSyncCrossfade(i, j - i);
      else
        RunInner(i, j - i);
    }
    if (j == end) break;
    // Flipping the level here means the next scan accepts sample j, so the loop moves on by at
    // least one sample. A falling edge changes nothing else.
    syncHigh_ = !syncHigh_;
    if (syncHigh_) {
      // For an edge on the first sample the earlier neighbour lies in the previous call, hence
      // lastSync_.
      const float b = j > offset ? sync_[j - 1] : lastSync_;
      const float c = sync_[j];
      float ratio = c / (c - b);  // where between the two samples the crossing lies
      if (!(ratio >= 0.0f && ratio <= 1.0f)) ratio = 1.0f;  // infinite or NaN neighbours
      // The phase starts as far along as the crossing lies before sample j. From -1 to 3 the ratio
      // is 0.75, so the wave begins three quarters of an increment into its cycle.
      const float into = ratio * static_cast<float>(Increment(pitch_[j]));
      const auto phase = static_cast<std::uint32_t>(static_cast<std::int64_t>(into));
      const std::uint32_t pm = PmOffset(phaseMod_[j], pmDepth_[j]);
      const std::uint32_t fresh = phase - pm;
      syncJump_ = phase_ - fresh;
      phase_ = fresh;
      pm_ = pm;
      if (syncXfade_) syncFade_ = kSyncFade;
    }
    i = j;
  }
  if (count > 0) lastSync_ = sync_[end - 1];
  // Once sync is static and its fade has ended, the sync layer is removed so that later calls go
  // straight to the inner loop.
  if (syncFade_ == 0 && Plug(kSync)->streamState == kStateStatic) ChooseProcess(end - 1);
}

}  // namespace quillon
